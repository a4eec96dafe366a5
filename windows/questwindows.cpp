/*
 * Builds the quest windows and the state they hand on. NewQuestWindow collects a name, a player
 * count and a difficulty. For several players it fills g_gameSetup and starts the game at once;
 * for one it opens SingleWindow, which reads the owner's difficulty and mode when a portrait is
 * clicked. ContinueWindow lists each folder under "replays" whose quest loads, one
 * QuestEntryButton per folder, and loads or removes a quest through signals that carry the folder
 * name. QuestWindow lists the episodes whose first mission player 1 has open, then the open
 * missions of the chosen episode.
 */
#include "windows/questwindows.h"

#include "engine/codec.h"
#include "engine/events.h"
#include "engine/painter.h"
#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/messagebox.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/personlogo.h"
#include "windows/menuart.h"
#include "world/clocks.h"
#include "world/game.h"
#include "world/resources.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Holds the player's name while there is no g_clientNet; setQuestPlayerName writes here in that
// case.
QString fallbackPlayerName = QStringLiteral("Trooper");

QString personName(int person)
{
    // Persons outside the range, including -1 for none, give an empty name instead of building a
    // key for them.
    return person >= 0 && person < PersonCount ? Game::tr(QStringLiteral("personname%1").arg(person)) : QString();
}

QString difficultyName(int difficulty)
{
    // There is no range check: any index builds a key of the form "dif" plus the number.
    return Game::tr(QStringLiteral("dif%1").arg(difficulty));
}

void openFirstMission(SetupPlayer *player)
{
    // Only episode 1, mission 1 is opened; a player with no record under that key is left
    // unchanged.
    if (MissionRecord *r = player->mission(GameSetup::missionKey(1, 1)))
        r->available = 1;
}

// The person portraits load only while effects are on; the menus run with
// them off, so the choice of person turns them on for the load.
void loadPortraitsForMenu()
{
    // The old flag value is put back after the load, so the menus keep whatever setting they had.
    const bool was = g_effectsOn;
    g_effectsOn = true;
    loadPersonPortraits();
    g_effectsOn = was;
}

} // namespace

QString findFreeQuestName()
{
    const QString root = QStringLiteral("replays");
    // Tries quest01 to quest99 in order, padded with a zero to two digits, so n = 7 gives
    // "quest07".
    for (int n = 1; n <= 99; ++n) {
        const QString name = QStringLiteral("quest%1").arg(n, 2, 10, QLatin1Char('0'));
        // Any existing file or folder of that name counts as taken.
        if (QFileInfo::exists(root + QLatin1Char('/') + name))
            continue;
        // A folder that cannot be made ends the search with an empty name, rather than trying the
        // next number.
        if (!QDir().mkpath(root + QLatin1Char('/') + name))
            return QString();
        return name;
    }
    return QString();
}

QString questPlayerName()
{
    // Reads from the same place setQuestPlayerName writes to: g_clientNet's name when it exists,
    // else the fallback.
    return g_clientNet ? g_clientNet->playerName : fallbackPlayerName;
}

void setQuestPlayerName(const QString &name)
{
    if (g_clientNet)
        g_clientNet->playerName = name;
    else
        fallbackPlayerName = name;
}

bool questMissionOpen(const GameSetup &setup, int episode, int mission)
{
    // Only player 1's records count, so a set-up without key 1 has no open mission.
    const SetupPlayer *p = setup.player(1);
    if (!p)
        return false;
    const MissionRecord *r = p->mission(GameSetup::missionKey(episode, mission));
    // The record must exist and be marked available; a missing record counts as closed.
    return r && r->available;
}

// --- NewQuestWindow ------------------------------------------------------------

NewQuestWindow::NewQuestWindow()
{
    setGeometry(1200, 910, 1600, 1180);
    // Creates a label as a child of the window and returns it, so a caller can chain setAlignment
    // or keep the pointer.
    auto label = [this](const QString &text, int x, int y, int w, int h) {
        auto *l = new GLabel(text, this);
        l->setGeometry(x, y, w, h);
        return l;
    };
    label(tr("start new game"), 0, 70, width(), 150)->setAlignment(Qt::AlignCenter);
    label(tr("name"), 100, 220, 600, 160);
    nameEdit = new GLineEdit(this);
    nameEdit->setGeometry(600, 220, 800, 160);
    nameEdit->setMaxLength(ClientNet::MaxNameLength);
    // Return in the name field submits through the same slot as the ok button.
    connect(nameEdit, SIGNAL(returnPressed()), this, SLOT(okSlot()));
    label(tr("players"), 100, 400, 600, 160);
    playersButton = new GButton(QStringLiteral("1"), this);
    playersButton->setGeometry(850, 400, 300, 160);
    connect(playersButton, SIGNAL(clicked()), this, SLOT(playersSlot()));
    label(tr("difficult"), 100, 580, 600, 160);
    difficultyButton = new GButton(difficultyName(0), this);
    difficultyButton->setGeometry(600, 580, 800, 160);
    connect(difficultyButton, SIGNAL(clicked()), this, SLOT(difSlot()));
    // The hint line is kept in hintLine so that playersSlot can rewrite it directly, as well as
    // through the watcher.
    hintLine = label(QString(), 0, 760, width(), 160);
    hintLine->setAlignment(Qt::AlignCenter);
    okButton = new GButton(tr("ok"), this);
    okButton->setGeometry(150, 920, 600, 160);
    connect(okButton, SIGNAL(clicked()), this, SLOT(okSlot()));
    cancelButton = new GButton(tr("cancel"), this);
    cancelButton->setGeometry(850, 920, 600, 160);
    connect(cancelButton, SIGNAL(clicked()), this, SLOT(reject()));

    hints = new HintWatcher(hintLine, this);
    hints->watch(nameEdit, tr("state your name here"));
    // The players hint is given as a callable, not a fixed string, because its text changes with
    // the player count.
    hints->watch(playersButton, [this] { return playersHint(); });
    hints->watch(difficultyButton, tr("quest difficult"));
    hints->watch(okButton, tr("create quest"));
    hints->watch(cancelButton, tr("cancel creating"));
}

QString NewQuestWindow::playersHint() const
{
    // With players = 3 the multiplayer text gets 3 for %1.
    return players == 1 ? tr("singleplayer") : tr("multiplayer for %1 players").arg(players);
}

void NewQuestWindow::open(int newMode)
{
    // Each open resets the mode, name, difficulty and players, so an earlier cancelled attempt
    // leaves nothing behind.
    mode = newMode;
    nameEdit->setText(questPlayerName());
    difficulty = 0;
    difficultyButton->setText(difficultyName(0));
    players = 1;
    playersButton->setText(QStringLiteral("1"));
    // Old hint text is cleared before the window shows.
    hints->clear();
    showAndFocus();
    nameEdit->setFocus();
}

void NewQuestWindow::playersSlot()
{
    // Cycles 1, 2, 3, 4 and then back to 1.
    players = players >= 4 ? 1 : players + 1;
    playersButton->setText(QString::number(players));
    // The hint line is rewritten at once with the new count.
    hintLine->setText(playersHint());
}

void NewQuestWindow::difSlot()
{
    // The last level is offered only when g_useHard is set. If DifficultyCount were 4 with
    // g_useHard off, the values would run 0, 1, 2 and wrap to 0.
    const int levels = g_useHard ? DifficultyCount : DifficultyCount - 1;
    difficulty = difficulty + 1 >= levels ? 0 : difficulty + 1;
    difficultyButton->setText(difficultyName(difficulty));
}

void NewQuestWindow::accept()
{
    okSlot();
}

void NewQuestWindow::okSlot()
{
    // Blanks around the name are dropped, so a name of blanks only is none.
    const QString name = nameEdit->text().trimmed();
    // An empty name keeps the window open with a message, so the player can type one.
    if (name.isEmpty()) {
        showMessageBox(tr("fill your name before proceed"), nullptr, nullptr, GMessageBox::Ok);
        return;
    }
    // The name is stored before either path, because SingleWindow reads it back through
    // questPlayerName.
    close();
    setQuestPlayerName(name);
    if (players > 1) {
        g_gameSetup.clear();
        g_gameSetup.sharedExp = 0;
        g_gameSetup.difficulty = uint32_t(difficulty);
        // Multiplayer seats are keys 1 to players, each with only its first mission opened; no
        // name or person is set here.
        for (int i = 1; i <= players; ++i)
            openFirstMission(g_gameSetup.addPlayer(i));
        g_gameName.clear();
        // Without a g_client the set-up is written but no game starts. Quest mode passes 1 as the
        // first argument, survival passes 0.
        if (g_client)
            g_client->startGame(mode == QuestMode ? 1 : 0, 1);
        return;
    }
    // The person window is made on first use and kept in singleWindow for later opens.
    if (!singleWindow)
        singleWindow = new SingleWindow(this);
    singleWindow->open();
}

// --- SingleWindow --------------------------------------------------------------

namespace {

// A person's round portrait. The fifth person's lies over the other four, so
// a portrait has no square frame, and only its disc takes the mouse: a
// click or the hover goes to the portrait seen at that point.
class PortraitButton : public GButton {
public:
    PortraitButton(const GTexture &picture, GWidget *parent) : GButton(picture, parent)
    {
        frameOn = false;
        resize(800, 800);
        setInsets(40, 40, 40, 40);
    }

    bool onDisc(const QPoint &p) const
    {
        // With the constructor's 800 x 800 size and insets of 40, w = h = 720, so r = 360 and the
        // centre is (400, 400). A corner point such as (40, 40) lies outside the disc.
        const int w = width() - insetLeft - insetRight, h = height() - insetTop - insetBottom;
        const qint64 r = std::min(w, h) / 2;
        const qint64 dx = p.x() - (insetLeft + w / 2), dy = p.y() - (insetTop + h / 2);
        // Squared distances in 64 bits avoid a square root; points on the rim count as inside.
        return dx * dx + dy * dy <= r * r;
    }

    bool event(QEvent *e) override
    {
        const QEvent::Type type = e->type();
        // While this button holds the mouse grab, every event passes on to GButton, wherever the
        // pointer is.
        if (!isMouseGrabber() && (GEventType::isMouse(type) || type == GEventType::Wheel)) {
            const QPoint pos = type == GEventType::Wheel ? static_cast<GWheelEvent *>(e)->pos()
                                                         : static_cast<GMouseEvent *>(e)->pos();
            if (!onDisc(pos)) {
                // Returning false with the event ignored marks it as not handled by this portrait.
                e->ignore();
                return false;
            }
        }
        return GButton::event(e);
    }
};

} // namespace

SingleWindow::SingleWindow(NewQuestWindow *owner) : owner(owner)
{
    title = new GLabel(tr("select person"), this);
    title->setAlignment(Qt::AlignCenter);
    // Portraits are loaded before the buttons are built, because each button takes its picture
    // from g_portraits when it is constructed.
    loadPortraitsForMenu();
    hintLine = new GLabel(QString(), this);
    hintLine->setAlignment(Qt::AlignCenter);
    hints = new HintWatcher(hintLine, this);
    // All PersonCount buttons are made here; open decides where they go and whether the fifth
    // shows.
    for (int p = 0; p < PersonCount; ++p) {
        auto *b = new PortraitButton(g_portraits.image[p], this);
        connect(b, SIGNAL(clicked()), this, SLOT(personSlot()));
        hints->watch(b, tr("select %1").arg(personName(p)));
        personButtons[p] = b;
    }
    cancelButton = new GButton(tr("cancel"), this);
    connect(cancelButton, SIGNAL(clicked()), this, SLOT(reject()));
    hints->watch(cancelButton, tr("cancel creating"));
}

void SingleWindow::open()
{
    // The window is wider when g_useJady is set and is centred on x = 2000: w = 1900 gives x =
    // 1050, and w = 2300 gives x = 850.
    const int w = g_useJady ? 2300 : 1900;
    setGeometry(2000 - w / 2, 320, w, 2360);
    title->setGeometry(0, 0, w, 200);
    personButtons[0]->move(100, 200);
    personButtons[1]->move(100, 1100);
    // The right-hand portraits end 99 short of the window's right edge, nearly matching the left
    // ones at 100.
    personButtons[2]->move(w - 899, 1100);
    personButtons[3]->move(w - 899, 200);
    // The fifth portrait is placed even when hidden, so switching g_useJady needs only another
    // open.
    personButtons[4]->move(750, 650);
    personButtons[4]->setVisible(g_useJady);
    hintLine->setGeometry(0, 1900, w, 200);
    // The cancel button is centred: w = 1900 gives x = 650.
    cancelButton->setGeometry((w - 600) / 2, 2100, 600, 160);
    hints->clear();
    showAndFocus();
}

void SingleWindow::personSlot()
{
    // The clicked button is found by comparing sender() with each portrait; a sender that is none
    // of them changes nothing.
    int person = -1;
    for (int p = 0; p < PersonCount; ++p)
        if (sender() == personButtons[p])
            person = p;
    if (person < 0)
        return;
    close();
    // The set-up is rebuilt for one player at key 1, using the difficulty and mode still held by
    // the owning NewQuestWindow, which okSlot has already closed.
    g_gameSetup.clear();
    g_gameSetup.difficulty = uint32_t(owner->difficulty);
    g_gameSetup.sharedExp = 0;
    SetupPlayer *player = g_gameSetup.addPlayer(1);
    player->name = questPlayerName();
    player->person = person;
    player->colour = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    openFirstMission(player);
    g_gameName.clear();
    if (g_client)
        g_client->startGame(owner->mode == NewQuestWindow::QuestMode ? 1 : 0, 1);
}

// --- QuestEntryButton ----------------------------------------------------------

QuestEntryButton::QuestEntryButton(const QString &folder, const GameSetup &setup, GWidget *parent)
    : GButton(parent), folder(folder)
{
    const SetupPlayer *first = setup.player(1);
    playerName = first && !first->name.isEmpty() ? first->name : ContinueWindow::tr("Unnamed yet");
    players = setup.playerCount();
    for (const auto &p : setup.players)
        persons << p.second.person;
    difficulty = int(setup.difficulty);
    removeButton = new GButton(QStringLiteral("x"), this);
    // The lambdas capture this and emit the entry's folder, so ContinueWindow's slots learn which
    // quest is meant without looking at the sender.
    connect(removeButton, &GButton::clicked, this, [this] { emit removeGame(this->folder); });
    connect(this, &GButton::clicked, this, [this] { emit loadGame(this->folder); });
}

QString QuestEntryButton::hint() const
{
    if (players == 1)
        return ContinueWindow::tr("singleplayer - %1 - %2").arg(personName(persons.value(0, -1)), difficultyName(difficulty));
    return ContinueWindow::tr("multiplayer - %1 - %2")
        .arg(ContinueWindow::tr("%1 players").arg(players), difficultyName(difficulty));
}

void QuestEntryButton::resizeEvent(QResizeEvent *event)
{
    GButton::resizeEvent(event);
    // The remove button ends 99 short of the right edge and is centred vertically: a height of 300
    // gives y = 80.
    if (removeButton)
        removeButton->setGeometry(width() - 239, (height() - 140) / 2, 140, 140);
}

void QuestEntryButton::paintEvent(QPaintEvent *event)
{
    GButton::paintEvent(event);
    GPainter p;
    p.setBlendMode(2);
    p.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < persons.size(); ++i)
        p.drawTexture(560 - 150 * i, 100, 100, 100, personLogo(persons[i])); // null for none
    p.setColor(currentFrameColor());
    // The text is the folder's last two characters (for example "07" for "quest07") and player 1's
    // name, drawn in the frame's current colour and clipped between x = 700 and 260 short of the
    // right edge.
    p.drawClippedText(QRect(700, 0, width() - 700 - 260, height()), folder.right(2) + QStringLiteral(" - ") + playerName,
                      Qt::AlignLeft | Qt::AlignVCenter);
}

// --- ContinueWindow ------------------------------------------------------------

ContinueWindow::ContinueWindow()
{
    title = new GLabel(tr("games"), this);
    title->setAlignment(Qt::AlignCenter);
    view = new WidgetScrollView(this);
    view->setVScrollBarMode(GScrollView::AlwaysOn);
    view->setHScrollBarMode(GScrollView::AlwaysOff);
    // The scroll step equals the spacing of entries, so one step moves by one entry.
    view->setVerticalStep(EntryStep);
    view->frameOn = true;
    view->border = 40;
    view->setMargins(20, 20, 20, 20);
    hintLine = new GLabel(QString(), this);
    hintLine->setAlignment(Qt::AlignCenter);
    cancelButton = new GButton(tr("cancel"), this);
    connect(cancelButton, SIGNAL(clicked()), this, SLOT(reject()));
    hints = new HintWatcher(hintLine, this);
    hints->watch(cancelButton, QString());
}

void ContinueWindow::clearEntries()
{
    // The view forgets the entries before they are deleted, so it keeps no pointers to them.
    view->forgetWidgets();
    for (QuestEntryButton *e : qAsConst(entries))
        delete e;
    entries.clear();
}

void ContinueWindow::open()
{
    // Each open lists the folders again from disk and starts at the top.
    refill(0);
}

void ContinueWindow::refill(int scrollY)
{
    clearEntries();
    const QStringList folders =
        QDir(QStringLiteral("replays")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &folder : folders) {
        GameSetup setup;
        // A folder whose quest does not load is left out of the list.
        if (!setup.loadQuest(folder))
            continue;
        auto *e = new QuestEntryButton(folder, setup, view->viewport());
        connect(e, SIGNAL(loadGame(QString)), this, SLOT(loadGame(QString)));
        connect(e, SIGNAL(removeGame(QString)), this, SLOT(removeGame(QString)));
        hints->watch(e, [e] { return e->hint(); });
        hints->watch(e->removeButton, tr("remove game"));
        entries << e;
    }
    // With no quest, the window closes and only the message shows.
    if (entries.isEmpty()) {
        close();
        showMessageBox(tr("no quests found"), nullptr, nullptr, GMessageBox::Ok);
        return;
    }
    // Contents height is a 20 margin above and below, EntryStep per entry but the last, and
    // EntryHeight for the last: 3 entries give 20 + 680 + 300 + 20 = 1020.
    const int contents = 20 + EntryStep * (entries.size() - 1) + EntryHeight + 20;
    const int frame = 40;
    // The view grows with the list up to 2040 of contents, then scrolls. Contents of 1020 give a
    // view 1100 high and a window 1760 high.
    const int viewH = qMin(contents, 2040) + 2 * frame;
    const int viewW = 2000;
    const int w = viewW + 200;
    const int h = viewH + 660;
    setCentredGeometry(w, h);
    title->setGeometry(0, 40, w, 160);
    view->setGeometry(100, 200, viewW, viewH);
    // The contents width leaves out the frame on both sides and the scroll bar, which is always
    // on.
    view->resizeContents(viewW - 2 * frame - GScrollView::BarSize, contents);
    view->relayout();
    // scrollY is what keeps the place after a remove; open passes 0.
    view->scrollTo(0, scrollY);
    // Entries fill the visible width less 20 on each side, matching the x = 20 they are placed at.
    const int entryW = view->visibleWidth() - 40;
    for (int i = 0; i < entries.size(); ++i) {
        entries[i]->resize(entryW, EntryHeight);
        view->place(entries[i], 20, 20 + EntryStep * i);
    }
    hintLine->setGeometry(0, 200 + viewH, w, 160);
    // The cancel button runs from x = 800 to 800 short of the right edge, so w = 2200 gives it a
    // width of 600.
    cancelButton->setGeometry(800, h - 280, w - 1600, 200);
    hints->clear();
    showAndFocus();
}

void ContinueWindow::loadGame(const QString &folder)
{
    QString error;
    // On a successful load the set-up holds the quest and the quest page is shown; otherwise the
    // list stays open behind a message.
    if (g_gameSetup.loadQuest(folder, &error)) {
        close();
        showPage(QuestPage);
        return;
    }
    showMessageBox(tr("cannot load quest from '%1'").arg(folder), nullptr, nullptr, GMessageBox::Ok);
}

void ContinueWindow::removeGame(const QString &folder)
{
    // The folder waits in pendingRemove until the answer arrives in removeConfirm.
    pendingRemove = folder;
    showMessageBox(tr("are you sure want to remove quest from '%1'?").arg(folder), this, SLOT(removeConfirm(int)),
                   GMessageBox::Yes, GMessageBox::No);
}

void ContinueWindow::removeConfirm(int answer)
{
    // pendingRemove is emptied first, so each question removes at most one folder.
    const QString folder = pendingRemove;
    pendingRemove.clear();
    // Only "yes" removes: "no", Escape and Return (which answers no button
    // at all) keep the quest.
    if (answer != GMessageBox::Yes || folder.isEmpty() || !isSafeSaveName(folder))
        return;
    // The folder is deleted with everything in it.
    QDir(QStringLiteral("replays/") + folder).removeRecursively();
    // The list stays where the player was looking: the quests after the
    // removed one move up into its place, rather than the list jumping
    // back to its first quest.
    if (entries.size() > 1)
        refill(view->contentsY());
    else
        close();
}

// --- QuestWindow ---------------------------------------------------------------

QuestWindow::QuestWindow() : PageWidget(QuestPage)
{
    setFullScreenGeometry();
    // Escape goes back to the main menu, as the page's button does.
    escapePage = MainPage;
    mainButton = new GButton(tr("main menu"), this);
    mainButton->setGeometry(200, 2600, 800, 200);
    connect(mainButton, SIGNAL(clicked()), this, SLOT(mainSlot()));
    for (int e = 1; e <= EpisodeRows; ++e) {
        // Episode rows are 280 apart. Episode 1's label spans y = 440 to 520 and its button 520 to
        // 700; episode 2's button starts at 800.
        const int base = 699 + 280 * (e - 1);
        auto *l = new GLabel(QStringLiteral("%1 %2").arg(Game::tr(QStringLiteral("episode"))).arg(e), this);
        l->setGeometry(300, base - 259, 1100, 80);
        l->textWidth = 70;
        l->textHeight = 60;
        episodeLabels[e - 1] = l;
        auto *b = new GButton(Game::tr(QStringLiteral("e%1name").arg(e)), this);
        b->setGeometry(200, base - 179, 1100, 180);
        b->setToggleButton(true);
        connect(b, SIGNAL(clicked()), this, SLOT(episodeSlot()));
        episodeButtons[e - 1] = b;
    }
    for (int i = 0; i < MissionRows; ++i) {
        // Mission rows are 240 apart: row 0's label spans y = 440 to 500 and its button 500 to
        // 670.
        const int y = 669 + 240 * i;
        auto *l = new GLabel(QString(), this);
        l->setGeometry(1800, y - 229, 2100, 60);
        l->textWidth = 60;
        l->textHeight = 55;
        missionLabels[i] = l;
        auto *b = new GButton(QString(), this);
        b->frameOn = false;
        b->setGeometry(1700, y - 169, 2100, 170);
        connect(b, SIGNAL(clicked()), this, SLOT(missionSlot()));
        missionButtons[i] = b;
    }
}

void QuestWindow::pageShown()
{
    for (int e = 0; e < EpisodeRows; ++e) {
        episodeLabels[e]->show();
        episodeButtons[e]->show();
    }
    // k stops at the first episode whose first mission is closed, or at EpisodeCount + 1. With
    // episodes 1 and 2 open and 3 closed, k = 3, so rows 3 to 10 hide and episode 2 is selected.
    // With none open, k = 1 and selectEpisode(0) shows no missions.
    int k = 1;
    while (k <= EpisodeCount && questMissionOpen(g_gameSetup, k, 1))
        ++k;
    for (int e = k; e <= EpisodeRows; ++e) {
        episodeLabels[e - 1]->hide();
        episodeButtons[e - 1]->hide();
    }
    selectEpisode(k - 1);
}

void QuestWindow::selectEpisode(int episode)
{
    currentEpisode = episode;
    // rowMission is zeroed first, so a row that stays hidden cannot start an old mission.
    for (int &m : rowMission)
        m = 0;
    // Only the chosen episode's button is on; episode 0 turns them all off.
    for (int e = 0; e < EpisodeRows; ++e)
        episodeButtons[e]->setOn(e + 1 == episode);
    for (int i = 0; i < MissionRows; ++i) {
        missionLabels[i]->hide();
        missionButtons[i]->hide();
    }
    if (episode < 1 || episode > EpisodeCount)
        return;
    int row = 0;
    // The chain ends at 0 (or -1 outside the table); it is never longer
    // than the episode's missions.
    for (int m = 1, walked = 0; m > 0 && row < MissionRows && walked < MissionTableSize;
         m = nextMission(episode, m), ++walked) {
        // A closed mission takes no row, but the walk goes on past it to the next in the chain.
        if (!questMissionOpen(g_gameSetup, episode, m))
            continue;
        missionButtons[row]->setText(Game::tr(QStringLiteral("e%1m%2name").arg(episode).arg(m)));
        // Secret missions show a label instead of their number.
        missionLabels[row]->setText(isSecretMission(episode, m) ? tr("secret mission") : tr("mission %1").arg(m));
        missionButtons[row]->show();
        missionLabels[row]->show();
        rowMission[row] = m;
        ++row;
    }
}

void QuestWindow::episodeSlot()
{
    // Button index e stands for episode e + 1.
    for (int e = 0; e < EpisodeRows; ++e)
        if (sender() == episodeButtons[e])
            selectEpisode(e + 1);
}

void QuestWindow::missionSlot()
{
    for (int i = 0; i < MissionRows; ++i) {
        // A row holding no mission (0) never starts a game.
        if (sender() != missionButtons[i] || rowMission[i] <= 0)
            continue;
        g_gameName.clear();
        if (g_client)
            g_client->startGame(currentEpisode, rowMission[i]);
        return;
    }
}

void QuestWindow::mainSlot()
{
    showPage(MainPage);
}

void QuestWindow::paintEvent(QPaintEvent *)
{
    paintPageBackground(this, GColor(0.2f, 0, 0, 1), GColor(0, 0, 0, 1), GColor(0, 0, 0, 1), GColor(0.4f, 0, 0, 1));
    GPainter p;
    p.setColor(dimLogoColor());
    p.drawTexture(1250, 150, 2300, 2300, g_menuArt.gameLogo);
    // With no players, only the background and the logo are drawn.
    const int n = g_gameSetup.playerCount();
    if (n == 0)
        return;
    p.setFont(font);
    p.setFontSize(textWidth, textHeight);
    // Players get columns 900 wide, centred on x = 2000: two players give left = 1100 and centres
    // 1550 and 2450.
    const int left = 2000 - 900 * n / 2;
    int i = 0;
    for (const auto &entry : g_gameSetup.players) {
        const SetupPlayer &player = entry.second;
        const int centre = left + 900 * i + 450;
        // The name is measured in the same converted bytes it is drawn with, so the width matches
        // what appears.
        const QByteArray name = toCp1251(player.name.isEmpty() ? tr("Unnamed yet") : player.name);
        const int nameWidth = int(font.width(name) * float(textWidth));
        // The 100-wide logo and a 20 gap come before the name, and the pair is centred on the
        // column.
        const int x = centre - (nameWidth + 120) / 2;
        // A seat nobody has sat in (no name, no person) has no colour of a
        // player: new, or as its quest was saved before the lobby, where the
        // default colour was stored as black, unreadable on this page.
        const bool freeSeat = player.name.isEmpty() && player.person < 0;
        p.setColor(player.colour.isNull || freeSeat ? GColor(1, 1, 1, 1) : player.colour);
        p.drawTexture(x, 180, 100, 100, personLogo(player.person));
        p.drawString(x + 120, 200, name);
        ++i;
    }
}
