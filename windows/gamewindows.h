#pragma once
// The windows over the game view. While the game is paused the person
// window, the player list, "suicide", "quit game", the chat line and "send"
// slide in from the screen's edges (and out again when it goes on); while a
// replay plays, its controls (next trooper, speed, pause, stop, screenshot)
// stand at the right. The buttons become game commands. Also the waiting
// notice of a network game that holds for a lagging player.

#include "engine/widgets/dialog.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class ClientsWindow;
class GButton;
class GLabel;
class GLineEdit;
class GListBoxItem;
class GWidget;
class PersonWindow;

// "waiting for player: <name>" with a "disconnect" button (answer 0: the
// client leaves the game); Escape closes it (answer 1) and the game waits on.
class WaitWindow : public GDialog {
    Q_OBJECT
public:
    WaitWindow();
    // The text, the dialog sized to it and centred, shown with the focus.
    void setText(const QString &text);
    GLabel *label() const { return m_label; }
    GButton *disconnectButton() const { return m_button; }

private:
    GLabel *m_label;
    GButton *m_button;
};

class GameWindows : public QObject {
    Q_OBJECT
public:
    struct Slide {
        GWidget *widget;
        float weight;
        QPoint hidden;
        QPoint shown;
    };
    static constexpr int SpeedCount = 8;
    enum ReplayControl { NextControl, SlowerControl, SpeedControl, FasterControl, PauseControl, StopControl,
                         ScreenshotControl, ReplayControlCount };

    // Makes the windows (hidden) and connects to the game controller and
    // the network side when they exist.
    explicit GameWindows(QObject *parent = nullptr);
    ~GameWindows() override;

    const QList<Slide> &slides() const { return m_slides; }
    PersonWindow *personWindow() const { return m_person; }
    ClientsWindow *clientsWindow() const { return m_clients; }
    GButton *suicideButton() const { return m_suicide; }
    GButton *quitButton() const { return m_quit; }
    GLineEdit *chatLine() const { return m_chat; }
    GButton *sendButton() const { return m_send; }
    GButton *replayControl(int which) const { return m_controls[which]; }
    WaitWindow *waitWindow() const { return m_wait; }
    // "0.5x", "1x", ..., "16x".
    static QString speedText(int index);

public slots:
    void slideStep(float f);
    void hideWindows();
    void showWindows();
    void updatePlayer(int slot);
    void showReplayControls();
    void perk(GListBoxItem *item);
    void readySlot();
    void suicideSlot();
    void quitSlot();
    void quitAnswer(int answer);
    void sendSlot();
    void nextSlot();
    void slowSlot();
    void fastSlot();
    void pauseSlot();
    void stopSlot();
    void screenshotSlot();
    // The network side holds the game for a lagging player, and goes on.
    void waitingFor(int slot, const QString &text);
    void waitingEnded();
    // The end of a mission: the statistics page, made on first use.
    void statisticsRequested();

private:
    void setSpeed(int index);

    // The windows are top-level widgets, which the application may delete
    // before this object: every one is held through a guard.
    QList<QPointer<GWidget>> m_owned;
    PersonWindow *m_person;
    ClientsWindow *m_clients;
    GButton *m_suicide;
    GButton *m_quit;
    GLineEdit *m_chat;
    GButton *m_send;
    QList<Slide> m_slides;
    GButton *m_controls[ReplayControlCount];
    QPointer<WaitWindow> m_wait;
    bool m_replayPaused = false;
};

// The one set of in-game windows, set by its constructor.
extern GameWindows *g_gameWindows;
