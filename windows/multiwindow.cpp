/*
 * Builds the lobby page of a network game and keeps it in step with the shared player table and
 * game set-up. The constructor lays out the widgets and connects the client's signals. pageShown
 * rebuilds one seat button per set-up player and fills the mission texts, then brings the own
 * controls up to date. clientChanged enables or locks the ready, person, colour and
 * shared-experience controls from the own record. Every choice is only sent through g_clientNet,
 * and the widgets change when the server's answer updates the records and the client signals.
 */
#include "windows/multiwindow.h"

#include "engine/painter.h"
#include "engine/widgets/colordialog.h"
#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/listbox.h"
#include "engine/widgets/scrollbar.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/server.h"
#include "windows/menuart.h"
#include "windows/playerpaint.h"
#include "world/game.h"

namespace {

const GColor White(1.0f, 1.0f, 1.0f, 1.0f);

PlayerEntry *ownEntry()
{
    // Null without a client or when the own slot has no entry.
    return g_client ? g_players.entry(g_client->ownSlot) : nullptr;
}

bool setupOpen()
{
    // A missing network side reads as a closed set-up.
    return g_clientNet && g_clientNet->setupOpen() != 0;
}

// The client holding a seat, or null.
const PlayerEntry *holderOf(int seat)
{
    // Slot 0 is skipped. The first entry whose setupKey equals the seat wins.
    for (uint32_t s = 1; s < uint32_t(PlayerTable::Size); ++s) {
        const PlayerEntry *e = g_players.entry(s);
        if (e && e->setupKey == uint32_t(seat))
            return e;
    }
    return nullptr;
}

} // namespace

// Items 1 to 3 of the colour box: pure red, green and blue.
const GColor MultiWindow::Presets[3] = {GColor(1.0f, 0.0f, 0.0f, 1.0f), GColor(0.0f, 1.0f, 0.0f, 1.0f),
                                       GColor(0.0f, 0.0f, 1.0f, 1.0f)};

// ---------------------------------------------------------------- PlayerSlotButton

PlayerSlotButton::PlayerSlotButton(int seat, GWidget *parent) : GButton(parent), m_seat(seat)
{
    textWidth = 80;
    textHeight = 70;
}

void PlayerSlotButton::paintEvent(QPaintEvent *event)
{
    GButton::paintEvent(event);
    // A seat missing from the set-up leaves only the plain button.
    const SetupPlayer *player = g_gameSetup.player(m_seat);
    if (!player)
        return;
    GPainter p;
    p.setBlendMode(2);
    drawPersonLogo(p, 80, 60, 100, player->person, player->colour);
    // The trooper's name and the name of the player who holds him share the
    // row: each is cut at its own column, so a long one never runs into the
    // other.
    const PlayerEntry *holder = holderOf(m_seat);
    p.setColor(player->colour);
    p.drawClippedText(QRect(QPoint(200, 0), QPoint(TrooperNameEnd, height() - 1)), player->name,
                      Qt::AlignLeft | Qt::AlignVCenter);
    // An unheld seat shows no player name and no ready mark.
    if (!holder)
        return;
    p.setColor(White);
    p.drawClippedText(QRect(QPoint(PlayerNameStart, 0), QPoint(1349, height() - 1)), holder->name,
                      Qt::AlignRight | Qt::AlignVCenter);
    drawReadyMark(p, 1390, 60, holder->ready != 0);
}

// ---------------------------------------------------------------- ColorComboItem

ColorComboItem::ColorComboItem(GComboBox *box, const GColor &c, int index)
    : GComboBoxItem(QString(), index), colour(c), m_box(box)
{
    setHeight(120);
}

void ColorComboItem::paint(GPainter &p, int viewportWidth)
{
    p.setBlendMode(2);
    p.setColor(colour);
    // Clamped at 0 so a viewport narrower than 60 units gives an empty fill rather than a negative
    // width.
    p.fillRect(30, 20, std::max(viewportWidth - 60, 0), height() - 40);
    if (m_box && m_box->currentItem() == this) {
        p.setColor(White);
        p.drawRect(20, 10, std::max(viewportWidth - 40, 0), height() - 20);
    }
}

// ---------------------------------------------------------------- ClientRowsView

ClientRowsView::ClientRowsView(GWidget *parent) : GScrollView(parent)
{
    setHScrollBarMode(AlwaysOff);
    wheelMode = WheelVertical;
    textWidth = 80;
    textHeight = 70;
}

void ClientRowsView::drawContents()
{
    GPainter p;
    p.setBlendMode(2);
    p.setColor(White);
    p.setFontSize(80, 70);
    int y = 20;
    // As in holderOf, slot 0 is skipped. Empty slots take no row, so rows pack 120 apart: the
    // second client listed is at y 140.
    for (uint32_t s = 1; s < uint32_t(PlayerTable::Size); ++s) {
        if (const PlayerEntry *e = g_players.entry(s)) {
            // A name wider than the view stops short of its edge.
            p.drawClippedText(QRect(40, y, std::max(visibleWidth() - 80, 0), 70), e->name,
                              Qt::AlignLeft | Qt::AlignTop);
            y += 120;
        }
    }
}

// ---------------------------------------------------------------- MultiWindow

MultiWindow::MultiWindow() : PageWidget(MultiPage)
{
    setFullScreenGeometry();

    m_title = new GLabel(tr("troopers"), this);
    m_title->setGeometry(200, 0, 2600, 200);
    m_title->textWidth = 150;
    m_title->textHeight = 130;

    // Connected clients, a name a row.
    m_clients = new ClientRowsView(this);
    m_clients->setGeometry(100, 200, 700, 1140);
    m_clients->frameOn = true;
    m_clients->border = 60;
    m_clients->setMargins(30, 30, 30, 30);

    // The seats, with their column heads.
    m_seatView = new WidgetScrollView(this);
    m_seatView->setGeometry(850, 200, 1750, 1140);
    m_seatView->setHScrollBarMode(GScrollView::AlwaysOff);
    m_seatView->wheelMode = GScrollView::WheelVertical;
    m_seatView->setTopMargin(200);
    m_seatView->setBottomMargin(30);
    m_seatView->frameOn = true;
    m_seatView->border = 60;
    auto *trooperHead = new GLabel(tr("trooper"), m_seatView);
    trooperHead->setGeometry(160, 80, 600, 80);
    auto *playerHead = new GLabel(tr("player"), m_seatView);
    playerHead->setGeometry(1150, 80, 440, 80);

    m_chat = new ChatListBox(this);
    m_chat->setGeometry(100, 1380, 2500, 1320);
    m_chat->frameOn = true;
    m_chat->border = 60;
    m_chat->setMargins(30, 30, 30, 30);
    m_chat->textWidth = 70;
    m_chat->textHeight = 70;
    m_chat->setVScrollBarMode(GScrollView::AlwaysOn);

    m_chatLine = new GLineEdit(this);
    m_chatLine->setGeometry(100, 2700, 1900, 160);
    m_chatLine->frameOn = true;
    m_chatLine->border = 60;
    connect(m_chatLine, &GLineEdit::returnPressed, this, &MultiWindow::sendMessage);
    m_send = new GButton(tr("send"), this);
    m_send->setGeometry(2000, 2700, 600, 160);
    connect(m_send, &GButton::clicked, this, &MultiWindow::sendMessage);

    m_episode = new GLabel(QString(), this);
    m_episode->setGeometry(2700, 200, 1200, 200);
    m_episode->textWidth = 110;
    m_episode->textHeight = 100;
    m_mission = new GLabel(QString(), this);
    m_mission->setGeometry(2700, 400, 1200, 150);
    m_difficulty = new GLabel(QString(), this);
    m_difficulty->setGeometry(2700, 600, 1200, 150);

    m_ready = new GButton(tr("ready"), this);
    m_ready->setGeometry(2700, 1000, 1100, 200);
    connect(m_ready, &GButton::clicked, this, &MultiWindow::ready);

    m_sharedExpCaption = new GLabel(tr("shared experience"), this);
    m_sharedExpCaption->setGeometry(2700, 1600, 800, 150);
    m_sharedExp = new GButton(tr("no"), this);
    m_sharedExp->setGeometry(3500, 1600, 300, 150);
    connect(m_sharedExp, &GButton::clicked, this, &MultiWindow::sharedExpSlot);

    m_personCaption = new GLabel(tr("person"), this);
    m_personCaption->setGeometry(2700, 1800, 500, 150);
    m_person = new GComboBox(this);
    m_person->setGeometry(3200, 1800, 600, 150);
    connect(m_person, QOverload<int>::of(&GComboBox::activated), this, &MultiWindow::personSlot);

    m_colorCaption = new GLabel(tr("color"), this);
    m_colorCaption->setGeometry(2700, 2000, 500, 150);
    m_color = new GComboBox(this);
    m_color->setGeometry(3200, 2000, 400, 150);
    // Item 0 shows the own colour, set by pageShown and clientChanged. colorSlot ignores picks of
    // it.
    m_ownColour = new ColorComboItem(m_color, White, 0);
    m_color->insertItem(m_ownColour);
    for (int i = 0; i < 3; ++i)
        m_color->insertItem(new ColorComboItem(m_color, Presets[i], i + 1));
    m_color->setCurrentItem(0);
    connect(m_color, QOverload<GComboBoxItem *>::of(&GComboBox::activated), this, &MultiWindow::colorSlot);
    m_customColor = new GButton(QStringLiteral("..."), this);
    m_customColor->setGeometry(3650, 2000, 150, 150);
    connect(m_customColor, &GButton::clicked, this, &MultiWindow::customColorSlot);

    m_cancel = new GButton(tr("cancel"), this);
    m_cancel->setGeometry(2700, 2600, 1100, 200);
    connect(m_cancel, &GButton::clicked, this, &MultiWindow::cancel);

    // Without a client the page reacts only to its own widgets.
    if (g_client) {
        connect(g_client, &Client::sharedExpChanged, this, &MultiWindow::sharedExpChanged);
        connect(g_client, &Client::clientChanged, this, &MultiWindow::clientChanged);
        connect(g_client, &Client::lostClient, this, &MultiWindow::lostClient);
        connect(g_client, &Client::clientMessage, this, &MultiWindow::clientMessage);
        connect(g_client, &Client::serverMessage, this, &MultiWindow::serverMessage);
        connect(g_client, &Client::lostConnection, this, [this] {
            // After a game's end its statistics stay up; their "menu" leaves.
            if (!g_client->endReached())
                cancel();
        });
    }
}

MultiWindow::~MultiWindow() = default;

void MultiWindow::paintEvent(QPaintEvent *)
{
    paintPageBackground(this, GColor(0.3f, 0.0f, 0.0f, 1.0f), GColor(0.0f, 0.0f, 0.0f, 1.0f),
                        GColor(0.0f, 0.0f, 0.0f, 1.0f), GColor(0.6f, 0.0f, 0.0f, 1.0f));
}

void MultiWindow::pageShown()
{
    refreshClients();
    m_chat->clear();
    rebuildPersons();
    // The seats are made anew for the set-up of this game.
    m_seatView->forgetWidgets();
    for (PlayerSlotButton *b : qAsConst(m_seats))
        delete b;
    m_seats.clear();
    m_seatView->scrollTo(0, 0);
    for (const auto &seat : g_gameSetup.players) {
        auto *b = new PlayerSlotButton(seat.first, m_seatView->viewport());
        b->resize(1550, SeatRowHeight - 20);
        // Row y is 220 times the index, so the third seat sits at 440. The 200-unit button leaves
        // a 20-unit gap.
        m_seatView->place(b, 0, SeatRowHeight * m_seats.size());
        connect(b, &GButton::clicked, this, &MultiWindow::playerSlot);
        b->show();
        m_seats.append(b);
    }
    // The contents height covers every row, so the view can scroll to the last seat.
    m_seatView->resizeContents(1550, SeatRowHeight * m_seats.size());

    // Episode 0 shows the survival label and no mission.
    if (g_episode != 0) {
        m_episode->setText(gameText(QStringLiteral("e%1name").arg(g_episode)));
        m_mission->setText(gameText(QStringLiteral("e%1m%2name").arg(g_episode).arg(g_missionNumber)));
    } else {
        m_episode->setText(gameText(QStringLiteral("survival")));
        m_mission->setText(QString());
    }
    m_difficulty->setText(gameText(QStringLiteral("dif%1").arg(g_gameSetup.difficulty)));
    // Stays disabled until clientChanged finds the own entry local, the set-up open and the player
    // not ready.
    m_sharedExp->setEnabled(false);
    sharedExpChanged();
    // A new connection: the server starts every player in white, whatever
    // colour the player had in an earlier lobby.
    m_ownColour->colour = White;
    const bool open = setupOpen();
    // While the set-up is closed, the person and colour controls are hidden for the whole page.
    for (GWidget *w : {static_cast<GWidget *>(m_personCaption), static_cast<GWidget *>(m_person),
                       static_cast<GWidget *>(m_colorCaption), static_cast<GWidget *>(m_color),
                       static_cast<GWidget *>(m_customColor)})
        w->setVisible(open);
    // The own record may have come before the page.
    if (g_client)
        clientChanged(int(g_client->ownSlot));
}

void MultiWindow::rebuildPersons()
{
    m_person->clear();
    // The last person is left out unless g_useJady is set.
    const int persons = g_useJady ? PersonCount : PersonCount - 1;
    for (int i = 0; i < persons; ++i)
        m_person->insertItem(gameText(QStringLiteral("personname%1").arg(i)));
}

void MultiWindow::refreshClients()
{
    // Height grows by 200 per connected client.
    m_clients->resizeContents(600, 200 * g_players.count());
}

void MultiWindow::sharedExpChanged()
{
    m_sharedExp->setText(g_gameSetup.sharedExp ? tr("yes") : tr("no"));
}

void MultiWindow::clientChanged(int id)
{
    // Only the own record changes the buttons. Every change refreshes the client list.
    if (g_client && uint32_t(id) == g_client->ownSlot) {
        const PlayerEntry *own = g_players.entry(uint32_t(id));
        const SetupPlayer *seat = seatOf(own);
        const bool ready = own && own->ready;
        // Ready can be pressed only while the player holds a seat.
        m_ready->setEnabled(seat != nullptr);
        m_ready->setText(ready ? tr("not ready") : tr("ready"));
        const bool open = setupOpen();
        if (open) {
            // Person and colour are locked while ready or without a seat.
            const bool choosing = seat && !ready;
            m_person->setEnabled(choosing);
            m_color->setEnabled(choosing);
            m_customColor->setEnabled(choosing);
            if (seat) {
                // A negative person leaves the box as it is.
                if (seat->person >= 0)
                    m_person->setCurrentItem(seat->person);
                m_ownColour->colour = seat->colour;
            }
        }
        // The option is offered only to a local own entry, with the set-up open and not ready.
        m_sharedExp->setEnabled(own && own->local && open && !ready);
    }
    refreshClients();
}

void MultiWindow::lostClient(int)
{
    refreshClients();
}

void MultiWindow::playerSlot()
{
    // The sender tells which seat was clicked. Only its number is sent as a request; the button
    // repaints when the records change.
    auto *b = qobject_cast<PlayerSlotButton *>(sender());
    if (b && g_clientNet)
        g_clientNet->sendPlayerSlot(uint32_t(b->seat()));
}

void MultiWindow::sendMessage()
{
    // As in the game's chat line: the words without the blanks around them,
    // and a line of blanks is no message.
    if (g_clientNet)
        g_clientNet->sendText(m_chatLine->text().trimmed());
    // The line is cleared and focused even without a network side, so the text is lost.
    m_chatLine->setText(QString());
    m_chatLine->setFocus();
}

void MultiWindow::addChatLine(const QString &sender, const QString &text)
{
    m_chat->addMessage(sender, text, GColor(1.0f, 1.0f, 1.0f, 1.0f));
}

QStringList MultiWindow::chatLines() const
{
    QStringList lines;
    for (GListBoxItem *it = m_chat->firstItem(); it; it = it->next())
        lines << it->text();
    return lines;
}

void MultiWindow::clientMessage(int id, const QString &text)
{
    const PlayerEntry *e = g_players.entry(uint32_t(id));
    // An unknown id gives an empty sender name.
    addChatLine(e ? e->name : QString(), text);
}

void MultiWindow::serverMessage(const QString &text)
{
    addChatLine(QStringLiteral("Server"), text);
}

void MultiWindow::sharedExpSlot()
{
    if (g_clientNet)
        g_clientNet->sendSharedExp(g_gameSetup.sharedExp == 0);
}

void MultiWindow::personSlot(int index)
{
    // The box shows the person the server confirmed, not the one asked for.
    const SetupPlayer *seat = seatOf(ownEntry());
    // Without a seat or a confirmed person, the box keeps the picked index.
    if (seat && seat->person >= 0)
        m_person->setCurrentItem(seat->person);
    if (g_clientNet)
        g_clientNet->sendPerson(index);
}

void MultiWindow::colorSlot(GComboBoxItem *item)
{
    // The cast holds because the constructor inserts only ColorComboItems.
    auto *c = static_cast<ColorComboItem *>(item);
    if (!c || c == m_ownColour)
        return;
    // The box returns to item 0, which takes the new colour once the server confirms it.
    m_color->setCurrentItem(0);
    if (g_clientNet)
        g_clientNet->sendColor(c->colour);
}

void MultiWindow::customColorSlot()
{
    const SetupPlayer *seat = seatOf(ownEntry());
    // The dialog starts from the seat's colour or white, and its answer arrives later at
    // customColorRetSlot.
    GColorDialog::getColor(seat ? seat->colour : White, this, SLOT(customColorRetSlot(const GColor &)));
}

void MultiWindow::customColorRetSlot(const GColor &colour)
{
    // A null colour sends nothing.
    if (!colour.isNull && g_clientNet)
        g_clientNet->sendColor(colour);
}

void MultiWindow::ready()
{
    const PlayerEntry *own = ownEntry();
    if (g_clientNet)
        g_clientNet->sendReady(!(own && own->ready));
}

void MultiWindow::cancel()
{
    // The network stops, then the local server, then the main page shows. Each missing part is
    // skipped.
    if (g_client)
        g_client->stopNetwork();
    if (g_server)
        g_server->shutdown();
    showPage(MainPage);
}
