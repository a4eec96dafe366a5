#include "windows/statswindow.h"

#include "engine/codec.h"
#include "engine/painter.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/textview.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/server.h"
#include "windows/moviewindow.h"
#include "windows/menuart.h"
#include "windows/playerpaint.h"
#include "windows/replaywidget.h"
#include "world/clocks.h"
#include "world/game.h"
#include "world/trooper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>

#include <algorithm>
#include <cmath>

namespace {

const GColor White(1.0f, 1.0f, 1.0f, 1.0f);

// The whole points of a damage counter. The counters are float sums of every
// hit, while the health they came off runs its own float subtractions: a
// soldier who lost all of his 100 health in hits of 20.9 has counted
// 99.9999924 of it, and ten such hits dealt make 208.99998. The whole part is
// taken of the figure to the hundredth, so that dust of the sums never costs
// the player a point; a figure that really stops short of a point (a soldier
// left with half a point of health) still shows the point below.
int64_t wholePoints(float counter)
{
    const double hundredths = std::round(double(counter) * 100.0);
    if (!(hundredths > 0.0))
        return 0;
    return int64_t(std::min(std::floor(hundredths / 100.0), 1e15));
}

} // namespace

// ---------------------------------------------------------------- StatsListItem

StatsListItem::StatsListItem(GListBox *box, const Values &values) : GListBoxItem(box), m_values(values)
{
    setHeight(160);
}

void StatsListItem::paint(GPainter &p, int)
{
    const auto cell = [](int from, int to) { return QRect(QPoint(from, 0), QPoint(to, 159)); };
    const Qt::Alignment centred = Qt::AlignCenter;
    p.setBlendMode(2);
    // A player who left is drawn faint: his figures stand, he is no more here.
    const float alpha = m_values.gone ? 0.4f : 1.0f;
    const auto faint = [alpha](GColor c) {
        c.a *= alpha;
        return c;
    };
    p.setColor(faint(m_values.colour));
    // A name wider than its column is drawn narrower, down to half the
    // list's letter width, before anything of it is cut: names that differ
    // only at their end ("Player number 1", "Player number 2") read apart.
    const QRect nameCell = cell(40, 559);
    const QSize size = p.fontSize();
    const float cells = p.font().width(toCp1251(m_values.name));
    if (cells * float(size.width()) > float(nameCell.width())) {
        const int narrowed = int(float(nameCell.width()) / cells);
        p.setFontSize(std::max(size.width() / 2, narrowed), size.height());
    }
    p.drawClippedText(nameCell, m_values.name, Qt::AlignLeft | Qt::AlignVCenter);
    p.setFontSize(size.width(), size.height());
    drawPersonLogo(p, 660, 30, 100, m_values.person, faint(m_values.colour));
    p.setColor(faint(White));
    p.drawText(cell(790, 1039), QString::number(m_values.level), Qt::AlignLeft | Qt::AlignVCenter);
    p.drawText(cell(1040, 1519), QString::number(m_values.experience), centred);
    p.drawText(cell(1520, 1999), QString::number(m_values.dealt), centred);
    p.drawText(cell(2000, 2479), QString::number(m_values.taken), centred);
    p.drawText(cell(2480, 2959), QString::number(m_values.frags), centred);
    p.drawText(cell(2960, 3439), formatPlayTime(m_values.time), centred);
}

// ---------------------------------------------------------------- EndWindow

EndWindow::EndWindow()
{
    setCentredGeometry(1600, 2000);
    m_text = new GTextView(this);
    m_text->setGeometry(100, 100, 1400, 1500);
    m_text->setVScrollBarMode(GScrollView::AlwaysOn);
    m_text->alignment = Qt::AlignCenter;
    m_text->setMargins(40, 40, 40, 40);
    auto *ok = new GButton(tr("ok"), this);
    ok->setGeometry(400, 1700, 800, 200);
    connect(ok, &GButton::clicked, this, &GDialog::accept);
}

void EndWindow::setText(const QString &text)
{
    m_text->setText(text);
}

// ---------------------------------------------------------------- StatsWindow

StatsWindow::StatsWindow() : PageWidget(StatsPage)
{
    setFullScreenGeometry();
    const auto title = [this](int y) {
        auto *l = new GLabel(QString(), this);
        l->setGeometry(0, y, width(), 200);
        l->alignment = Qt::AlignCenter;
        l->textWidth = 120;
        l->textHeight = 110;
        return l;
    };
    m_episode = title(400);
    m_mission = title(600);
    m_result = title(800);

    m_list = new GListBox(this);
    m_list->setGeometry(QRect(QPoint(200, 1200), QPoint(3799, 2129)));
    m_list->setTopMargin(230);
    m_list->setVScrollBarMode(GScrollView::AlwaysOn);
    m_list->frameOn = true;
    m_list->border = 60;
    m_list->textWidth = 80;
    m_list->textHeight = 70;
    struct Head {
        const char *key;
        int x, y, w, h;
    };
    static const Head heads[] = {{"name", 160, 60, 560, 150},  {"person", 640, 60, 480, 150},
                                 {"exp", 1120, 60, 480, 150},  {"dg1", 1600, 60, 480, 80},
                                 {"dg2", 1600, 130, 480, 80},  {"dr1", 2080, 60, 480, 80},
                                 {"dr2", 2080, 130, 480, 80},  {"frags", 2560, 60, 480, 150},
                                 {"time", 3040, 60, 480, 150}};
    for (const Head &h : heads) {
        auto *l = new GLabel(tr(h.key), m_list);
        l->setGeometry(h.x, h.y, h.w, h.h);
        l->textWidth = 70;
        l->textHeight = 60;
    }

    m_hint = new GLabel(QString(), this);
    m_hint->setGeometry(3040, 2300, 960, 200);
    m_menu = new GButton(tr("menu"), this);
    m_menu->setGeometry(350, 2500, 900, 200);
    connect(m_menu, &GButton::clicked, this, &StatsWindow::menuSlot);
    m_replay = new GButton(tr("replay"), this);
    m_replay->setGeometry(1550, 2500, 900, 200);
    connect(m_replay, &GButton::clicked, this, &StatsWindow::replaySlot);
    m_continue = new GButton(tr("continue"), this);
    m_continue->setGeometry(2750, 2500, 900, 200);
    connect(m_continue, &GButton::clicked, this, &StatsWindow::saveContinueSlot);
    if (g_client)
        connect(g_client, &Client::lostClient, this, &StatsWindow::lostClient);
    if (g_client)
        connect(g_client, &Client::lostConnection, this, &StatsWindow::lostConnection);
    m_hints = new HintWatcher(m_hint, this);
    m_hints->watch(m_menu, tr("back to menu"));
    m_hints->watch(m_replay, [this] {
        return m_replay->isEnabled() || m_replayWhyNot.isEmpty() ? tr("replay mission") : m_replayWhyNot;
    });
    m_hints->watch(m_continue, [this] {
        if (!m_continue->isEnabled() && !m_continueWhyNot.isEmpty())
            return m_continueWhyNot;
        const bool saving = !m_quest && m_mode != Client::ReplayMode;
        return saving ? tr("save game replay to file") : tr("continue quest");
    });
}

void StatsWindow::allow(GButton *button, bool on, const QString &whyNot)
{
    button->setEnabled(on);
    (button == m_replay ? m_replayWhyNot : m_continueWhyNot) = on ? QString() : whyNot;
    m_hints->refresh(button);
}

StatsWindow::~StatsWindow()
{
    delete m_save.data();
    delete m_end.data();
    delete m_movie.data();
}

void StatsWindow::paintEvent(QPaintEvent *)
{
    paintPageBackground(this, GColor(0.3f, 0.0f, 0.0f, 1.0f), GColor(0.0f, 0.0f, 0.0f, 1.0f),
                        GColor(0.0f, 0.0f, 0.0f, 1.0f), GColor(0.6f, 0.0f, 0.0f, 1.0f));
}

void StatsWindow::pageShown()
{
    m_mode = g_client ? g_client->mode : Client::NoMode;
    m_quest = g_episode != 0;
    const bool won = g_client && g_client->endRequest == Client::EndWon;
    bool replay = false, further = false;
    // Why a button is off, for its hint: a replay watched has nothing to go
    // on to, a lost quest mission must be won before the next.
    QString replayWhyNot = tr("not after a replay"), furtherWhyNot = replayWhyNot;
    QString furtherText = tr("continue");
    switch (m_mode) {
    case Client::LocalMode:
        replay = true;
        further = m_quest ? won : true;
        furtherWhyNot = tr("win the mission first");
        if (!m_quest)
            furtherText = tr("save replay");
        break;
    case Client::NetworkMode: {
        // Playing on waits for every player of the game to be ready: not
        // when one went after the end, before this page came up.
        const bool everyone = !(g_clientNet && g_clientNet->playerGoneAfterEnd());
        replay = everyone && (m_quest ? !won : true);
        further = m_quest ? everyone && won : true;
        replayWhyNot = everyone ? tr("the mission is won") : tr("a player has left");
        furtherWhyNot = everyone ? tr("win the mission first") : tr("a player has left");
        if (!m_quest)
            furtherText = tr("save replay");
        break;
    }
    default: // a replay played back (or a game already stopped): nothing to go on to
        break;
    }
    // A game whose recording failed (its folder cannot be written) has no
    // replay to save: asking for a name would only end in a failed save.
    if (further && !m_quest && g_client && g_client->recordingLost()) {
        further = false;
        furtherWhyNot = tr("no replay was recorded");
    }
    allow(m_replay, replay, replayWhyNot);
    allow(m_continue, further, furtherWhyNot);
    m_continue->setText(furtherText);

    if (m_quest) {
        m_episode->setText(gameText(QStringLiteral("e%1name").arg(g_episode)));
        m_mission->setText(gameText(QStringLiteral("e%1m%2name").arg(g_episode).arg(g_missionNumber)));
    } else {
        m_episode->setText(gameText(QStringLiteral("survival")));
        m_mission->setText(QString());
    }
    m_result->setText(won ? tr("victory") : tr("defeat"));
    m_hints->clear();

    m_list->clear();
    // One row per player of the game: those still here, and those who left
    // after its end (while its box was up), who played it all the same.
    const std::map<uint32_t, ClientNet::GonePlayer> none;
    const auto &gone = m_mode == Client::NetworkMode && g_clientNet ? g_clientNet->playersGoneAfterEnd() : none;
    for (uint32_t s = 1; s < uint32_t(PlayerTable::Size); ++s) {
        const PlayerEntry *e = g_players.entry(s);
        const auto left = gone.find(s);
        const ClientNet::GonePlayer *g = !e && left != gone.end() ? &left->second : nullptr;
        if (g)
            e = &g->entry;
        if (!e)
            continue;
        StatsListItem::Values v;
        if (g) {
            v.name = !e->name.isEmpty() ? e->name : g->seated ? g->seat.name : QString();
            v.colour = g->seated ? g->seat.colour : White;
            v.person = g->seated ? g->seat.person : -1;
            v.gone = true;
        } else {
            v.name = nameOf(e);
            v.colour = colourOf(e);
            v.person = personOf(e);
        }
        v.time = g_gameTime;
        if (const Trooper *t = trooperById(int32_t(e->unit))) {
            v.person = t->person;
            v.level = t->level;
            v.experience = int64_t(t->experience);
            v.dealt = wholePoints(t->damageDealt);
            v.taken = wholePoints(t->damageTaken);
            v.frags = t->kills;
        }
        new StatsListItem(m_list, v);
    }
}

namespace {

// Ends the game the statistics are of: the network stops (and the server
// this player hosts), and with them the game; the menu's music comes back.
void endGame()
{
    if (g_client)
        g_client->stopNetwork();
    if (g_server)
        g_server->shutdown();
}

} // namespace

void StatsWindow::menuSlot()
{
    // Stopping the network forgets the mode: it decides the page first. Only
    // a local quest goes back to its missions; after survival the quest page
    // would offer a campaign that was never begun.
    const bool localQuest = g_client && g_client->mode == Client::LocalMode && g_episode != 0;
    endGame();
    showPage(localQuest ? QuestPage : MainPage);
}

void StatsWindow::replaySlot()
{
    if (!g_client)
        return;
    if (g_client->mode == Client::NetworkMode) {
        if (g_clientNet)
            g_clientNet->sendReady(true);
        allow(m_replay, false, tr("waiting for the others"));
        return;
    }
    if (g_client->mode != Client::LocalMode)
        return;
    const int episode = g_episode, mission = g_missionNumber;
    g_client->stopNetwork();
    g_client->startGame(episode, mission);
}

void StatsWindow::lostClient(int slot)
{
    // Playing the mission again, or going on to the next, waits for every
    // player of the game to be ready: without the one who left it never
    // would. Those ways close, and the others hear who left.
    if (!closePlayingOn(tr("a player has left")))
        return;
    const PlayerEntry *e = g_players.entry(uint32_t(slot));
    showMessageBox(tr("lost player %1").arg(e ? e->name : QString()), nullptr, nullptr, GMessageBox::Ok);
}

void StatsWindow::lostConnection()
{
    // The server is gone: nobody is there to play on with (the box that
    // says so is the network side's).
    closePlayingOn(tr("the connection is lost"));
}

bool StatsWindow::closePlayingOn(const QString &why)
{
    if (currentPage() != this || m_mode != Client::NetworkMode)
        return false;
    allow(m_replay, false, why);
    if (m_quest)
        allow(m_continue, false, why);
    return true;
}

void StatsWindow::saveContinueSlot()
{
    if (!g_client)
        return;
    if (m_quest) {
        const int next = g_client->nextMission;
        if (next < 0) {
            if (!m_movie)
                m_movie = new MovieWindow(this, SLOT(movieSlot(int)));
            m_movie->play(QStringLiteral("outro"));
            return;
        }
        const int episode = next == 0 ? g_episode + 1 : g_episode;
        const int mission = next == 0 ? 1 : next;
        if (g_client->mode == Client::NetworkMode) {
            g_episode = episode;
            g_missionNumber = mission;
            g_gameName = QStringLiteral("e%1m%2").arg(episode).arg(mission);
            if (g_clientNet)
                g_clientNet->sendReady(true);
            allow(m_continue, false, tr("waiting for the others"));
        } else if (g_client->mode == Client::LocalMode) {
            g_gameName.clear();
            g_client->startGame(episode, mission);
        }
        return;
    }
    if (!m_save)
        m_save = new SaveReplayWindow(this, SLOT(saveAnswer(int)));
    const SetupPlayer *first = g_gameSetup.player(1);
    // The offered name must save as it stands: what a file name may not
    // hold in the player's name ("AC/DC") becomes "_".
    QString player = first ? first->name : QString();
    // Player 1 who left after the end gave up his seat, name and all: the
    // game was his all the same.
    if (player.isEmpty() && g_clientNet) {
        for (const auto &gone : g_clientNet->playersGoneAfterEnd()) {
            if (gone.second.seated && gone.second.entry.setupKey == 1)
                player = gone.second.seat.name;
        }
    }
    for (QChar &c : player) {
        if (!isSafeFileName(QStringLiteral("a%1").arg(c)))
            c = QLatin1Char('_');
    }
    const QDateTime now = QDateTime::currentDateTime();
    m_save->open(QStringLiteral("%1-%2-%3")
                     .arg(player, now.toString(QStringLiteral("yyyy.MM.dd")), now.toString(QStringLiteral("hh.mm"))));
}

void StatsWindow::saveAnswer(int answer)
{
    if (answer != GDialog::Rejected)
        allow(m_continue, false, tr("replay saved"));
}

void StatsWindow::movieSlot(int)
{
    const uint32_t difficulty = g_gameSetup.difficulty;
    if (difficulty == 1)
        g_useHard = true;
    else if (difficulty == 2)
        g_useJady = true;
    // The campaign is over: the game ends as through "menu".
    endGame();
    showPage(MainPage);
    if (!m_end)
        m_end = new EndWindow;
    static const char *const notes[3] = {"notes eazy", "notes medium", "notes hard"};
    m_end->setText(gameText(QLatin1String(notes[std::min<uint32_t>(difficulty, 2)])));
    m_end->showAndFocus();
}
