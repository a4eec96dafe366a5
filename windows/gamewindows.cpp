/*
 * Owns the in-game overlay: the person and player windows, the suicide, quit, chat and send
 * controls, the replay buttons and a wait dialog that is made on demand. Each sliding widget has a
 * hidden and a shown position. The Client's slide signal moves them all between the two by a
 * fraction, and its show and hide signals toggle them. Clicks become calls on g_client (perks,
 * unpause, suicide, chat, followed unit, replay pause) or console commands. ClientNet's waiting
 * signals open and close the wait dialog. The object registers itself in g_gameWindows, and its
 * destructor deletes the widgets it made.
 */
#include "windows/gamewindows.h"

#include "engine/application.h"
#include "engine/console.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/listbox.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/page.h"
#include "engine/widgets/textview.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "windows/clientswindow.h"
#include "windows/personwindow.h"
#include "windows/playerpaint.h"
#include "windows/statswindow.h"
#include "world/trooper.h"

#include <algorithm>

GameWindows *g_gameWindows = nullptr;

namespace {

// A half-transparent fill, so that the game stays visible behind these controls.
const GColor HalfBlack(0.0f, 0.0f, 0.0f, 0.5f);

} // namespace

// ---------------------------------------------------------------- WaitWindow

WaitWindow::WaitWindow()
{
    m_label = new GLabel(QString(), this);
    m_label->alignment = Qt::AlignCenter;
    m_button = new GButton(tr("disconnect"), this);
    // The "disconnect" button accepts the dialog, and that result is what reaches
    // ClientNet::waitSlot.
    connect(m_button, &GButton::clicked, this, &GDialog::accept);
}

void WaitWindow::setText(const QString &text)
{
    m_label->setText(text);
    // The window is the text's width plus 100 on each side. Example: 30 cells at textWidth 80 give
    // 2600, and the 800-wide button then sits at (2600 - 800) / 2 = 900.
    const int w = int(font.width(text) * float(textWidth)) + 200;
    setCentredGeometry(w, 520);
    m_label->setGeometry(QRect(QPoint(100, 60), QPoint(w - 101, 219)));
    m_button->setGeometry((w - 800) / 2, 260, 800, 200);
    // Each new text shows and focuses the dialog again, even if it is already open.
    showAndFocus();
}

// ---------------------------------------------------------------- GameWindows

GameWindows::GameWindows(QObject *parent) : QObject(parent)
{
    // These widgets have no parent, so m_owned records them for the destructor to delete.
    m_person = new PersonWindow;
    m_clients = new ClientsWindow;
    m_suicide = new GButton(tr("suicide"));
    m_suicide->resize(800, 200);
    m_quit = new GButton(tr("quit game"));
    m_quit->resize(1000, 200);
    m_chat = new GLineEdit;
    m_chat->resize(2000, 160);
    m_chat->frameOn = true;
    m_chat->border = 60;
    m_send = new GButton(tr("send"));
    m_send->resize(600, 160);
    for (GFrame *f : {static_cast<GFrame *>(m_suicide), static_cast<GFrame *>(m_quit),
                      static_cast<GFrame *>(m_chat), static_cast<GFrame *>(m_send)})
        f->fillColor = HalfBlack;

    // Each entry gives a widget, a weight, the position it hides at (off the screen's edges) and
    // the position it slides to.
    m_slides = {
        {m_person, 1.0f, QPoint(-1600, -750), QPoint(700, 400)},
        {m_clients, 1.0f, QPoint(4000, -450), QPoint(2300, 400)},
        {m_suicide, 1.0f, QPoint(2400, -200), QPoint(2400, 2000)},
        {m_quit, 1.0f, QPoint(4000, 2200), QPoint(2300, 2200)},
        {m_chat, 1.0f, QPoint(100, 3000), QPoint(700, 2400)},
        {m_send, 1.0f, QPoint(3300, 3000), QPoint(2700, 2400)},
    };
    // Every sliding widget starts at its hidden position.
    for (const Slide &s : qAsConst(m_slides)) {
        s.widget->move(s.hidden.x(), s.hidden.y());
        m_owned.append(s.widget);
    }

    // The blank entry is the middle box between "<" and ">"; its text is written later from the
    // replay speed.
    static const char *const texts[ReplayControlCount] = {"next", "<", "", ">", "pause", "stop", "screenshot"};
    static const int rects[ReplayControlCount][4] = {{3300, 500, 600, 160}, {3300, 700, 180, 160},
                                                     {3480, 700, 240, 160}, {3720, 700, 180, 160},
                                                     {3300, 900, 600, 160}, {3300, 1100, 600, 160},
                                                     {3300, 1300, 600, 160}};
    for (int i = 0; i < ReplayControlCount; ++i) {
        // The replay buttons are not part of the slides; they stay at fixed places and only appear
        // through showReplayControls.
        m_controls[i] = new GButton(tr(texts[i]));
        m_controls[i]->setGeometry(rects[i][0], rects[i][1], rects[i][2], rects[i][3]);
        m_controls[i]->fillColor = HalfBlack;
        m_owned.append(m_controls[i]);
    }
    // The speed shows; it is no button to press.
    m_controls[SpeedControl]->setEnabled(false);
    m_controls[SpeedControl]->frameColor = GColor(0.7f, 0.0f, 0.0f, 1.0f);

    connect(m_person->perkList(), &GListBox::clicked, this, &GameWindows::perk);
    connect(m_clients->readyButton(), &GButton::clicked, this, &GameWindows::readySlot);
    connect(m_suicide, &GButton::clicked, this, &GameWindows::suicideSlot);
    connect(m_quit, &GButton::clicked, this, &GameWindows::quitSlot);
    connect(m_chat, &GLineEdit::returnPressed, this, &GameWindows::sendSlot);
    connect(m_send, &GButton::clicked, this, &GameWindows::sendSlot);
    connect(m_controls[NextControl], &GButton::clicked, this, &GameWindows::nextSlot);
    connect(m_controls[SlowerControl], &GButton::clicked, this, &GameWindows::slowSlot);
    connect(m_controls[FasterControl], &GButton::clicked, this, &GameWindows::fastSlot);
    connect(m_controls[PauseControl], &GButton::clicked, this, &GameWindows::pauseSlot);
    connect(m_controls[StopControl], &GButton::clicked, this, &GameWindows::stopSlot);
    connect(m_controls[ScreenshotControl], &GButton::clicked, this, &GameWindows::screenshotSlot);

    if (g_client) {
        // The message lines go right of the person window, under the
        // player list and above the suicide button while these are out.
        const QPoint person = m_slides[0].shown, clients = m_slides[1].shown, suicide = m_slides[2].shown;
        // Example: the player list is 860 high and stops at y 400, so the area starts at y 1310
        // and ends at y 1989, just above the suicide button's 2000.
        g_client->pausedMessageArea = QRect(
            QPoint(person.x() + m_person->width() + 50, clients.y() + m_clients->height() + 50),
            QPoint(3949, suicide.y() - 11));
        connect(g_client, &Client::gameWindowsShown, this, &GameWindows::showWindows);
        connect(g_client, &Client::gameWindowsHidden, this, &GameWindows::hideWindows);
        connect(g_client, &Client::gameWindowsSlide, this, &GameWindows::slideStep);
        connect(g_client, &Client::playerChanged, this, &GameWindows::updatePlayer);
        connect(g_client, &Client::replayControlsRequested, this, &GameWindows::showReplayControls);
        connect(g_client, &Client::statisticsRequested, this, &GameWindows::statisticsRequested);
    }
    if (g_clientNet) {
        connect(g_clientNet, &ClientNet::waitingFor, this, &GameWindows::waitingFor);
        connect(g_clientNet, &ClientNet::waitingEnded, this, &GameWindows::waitingEnded);
    }
    g_gameWindows = this;
}

GameWindows::~GameWindows()
{
    if (g_gameWindows == this)
        g_gameWindows = nullptr;
    // The area is cleared so that the client stops placing messages beside windows that are gone.
    if (g_client)
        g_client->pausedMessageArea = QRect();
    // QPointer turns a widget already deleted elsewhere into null, and deleting null does nothing.
    for (const QPointer<GWidget> &w : qAsConst(m_owned))
        delete w.data();
    delete m_wait.data();
}

QString GameWindows::speedText(int index)
{
    const int i = std::clamp(index, 0, ReplaySpeedCount - 1);
    // The 'g' format drops trailing zeros: a speed of 0.5 reads "0.5x" and 2 reads "2x".
    return QString::number(double(g_replaySpeeds[i]), 'g') + QLatin1Char('x');
}

void GameWindows::slideStep(float f)
{
    for (const Slide &s : qAsConst(m_slides)) {
        f = std::min(f * s.weight, 1.0f);
        // With a weight of 1.0 and f at 0.5, the person window is at x -1600 + 2300 * 0.5 = -450,
        // halfway out.
        const int x = s.hidden.x() + int(float(s.shown.x() - s.hidden.x()) * f);
        const int y = s.hidden.y() + int(float(s.shown.y() - s.hidden.y()) * f);
        s.widget->move(x, y);
    }
}

void GameWindows::hideWindows()
{
    for (const Slide &s : qAsConst(m_slides))
        s.widget->hide();
}

void GameWindows::showWindows()
{
    for (const Slide &s : qAsConst(m_slides))
        s.widget->show();
}

void GameWindows::updatePlayer(int slot)
{
    const PlayerEntry *e = g_players.entry(uint32_t(slot));
    // An empty slot gives a null trooper to fill.
    m_person->fill(nameOf(e), e ? trooperById(int32_t(e->unit)) : nullptr);
}

void GameWindows::showReplayControls()
{
    // Each time the controls appear, replay starts out playing and the speed box shows
    // g_replaySpeed.
    m_replayPaused = false;
    m_controls[PauseControl]->setText(tr("pause"));
    setSpeed(g_replaySpeed);
    for (GButton *b : m_controls)
        b->show();
}

void GameWindows::perk(GListBoxItem *item)
{
    if (!item)
        return;
    if (g_client)
        g_client->choosePerk(static_cast<PerkListItem *>(item)->perk());
    // The description is cleared after a choice, whether or not a client took it.
    m_person->descriptionView()->setText(QString());
}

void GameWindows::readySlot()
{
    if (g_client)
        g_client->unpause();
}

void GameWindows::suicideSlot()
{
    if (!g_client)
        return;
    g_client->suicide();
    // Unpausing after the suicide lets the game go on at once.
    g_client->unpause();
}

void GameWindows::quitSlot()
{
    // quitAnswer receives the button the player pressed.
    showMessageBox(tr("exit to windows?"), this, SLOT(quitAnswer(int)), GMessageBox::Yes, GMessageBox::No);
}

void GameWindows::quitAnswer(int answer)
{
    // Any answer but No quits.
    if (answer != GMessageBox::No && gApp)
        gApp->quit();
}

void GameWindows::sendSlot()
{
    // The line keeps the focus after a send, so the pause key lands in it as
    // a blank: blanks around the words are no part of what is said (a
    // leading one would hide a chat command's word).
    if (g_client)
        g_client->say(m_chat->text().trimmed());
    // The line is emptied and keeps the focus even when there is no client to send to.
    m_chat->setText(QString());
    m_chat->setFocus();
}

void GameWindows::nextSlot()
{
    if (!g_client)
        return;
    const Trooper *viewed = trooperById(g_client->followedUnit);
    // Moves to the next trooper in the chain. When the followed unit or its successor is not
    // found, it goes back to the list's head.
    int32_t next = viewed ? viewed->trooperNext : 0;
    if (!trooperById(next))
        next = g_troopers.head;
    g_client->followedUnit = next;
}

void GameWindows::setSpeed(int index)
{
    // The index is clamped, so pressing "<" at the slowest speed or ">" at the fastest leaves it
    // unchanged.
    g_replaySpeed = std::clamp(index, 0, SpeedCount - 1);
    m_controls[SpeedControl]->setText(speedText(g_replaySpeed));
}

void GameWindows::slowSlot()
{
    setSpeed(g_replaySpeed - 1);
}

void GameWindows::fastSlot()
{
    setSpeed(g_replaySpeed + 1);
}

void GameWindows::pauseSlot()
{
    if (!g_client)
        return;
    // The button then names what the next click will do: "play" while paused, "pause" while
    // playing.
    m_replayPaused = !m_replayPaused;
    g_client->setReplayStepsPaused(m_replayPaused);
    m_controls[PauseControl]->setText(m_replayPaused ? tr("play") : tr("pause"));
}

void GameWindows::stopSlot()
{
    // When the console handles "disconnect", that path is taken. Otherwise the network is stopped
    // directly.
    if (console && console->execute(QStringLiteral("disconnect"), QString()))
        return;
    if (g_client)
        g_client->stopNetwork();
}

void GameWindows::screenshotSlot()
{
    // The picture is the game's: the controls and the mouse pointer left
    // on the button stay out of it.
    for (GButton *b : m_controls)
        b->hide();
    // The pointer's state is saved so that it is restored afterwards rather than forced on.
    const bool cursor = gApp && gApp->cursorVisible;
    if (gApp)
        gApp->cursorVisible = false;
    // The repaint makes the frame without controls or pointer before the screenshot command
    // captures it. It is done only when a GL window exists.
    if (gApp && gApp->glWindow)
        gApp->repaint();
    if (console)
        console->execute(QStringLiteral("screenshot"), QString());
    if (gApp)
        gApp->cursorVisible = cursor;
    for (GButton *b : m_controls)
        b->show();
}

void GameWindows::waitingFor(int, const QString &text)
{
    // The dialog is made once and reused, so ret is connected to waitSlot only once.
    if (!m_wait) {
        m_wait = new WaitWindow;
        if (g_clientNet)
            connect(m_wait, &GDialog::ret, g_clientNet, &ClientNet::waitSlot);
    }
    m_wait->setText(text);
}

void GameWindows::waitingEnded()
{
    // Closes the dialog only while it is visible; the object is kept for the next wait.
    if (m_wait && m_wait->isVisible())
        m_wait->close();
}

void GameWindows::statisticsRequested()
{
    // A new StatsWindow is made only when page(StatsPage) finds none.
    if (!page(StatsPage))
        new StatsWindow;
}
