#pragma once
// The windows of network games, the running game and the replays, made once
// at start-up after the controller, its network side and the main menu: the
// lobby page (the network side shows it when a server accepts the player),
// the in-game windows (which make the statistics page and the waiting notice
// when first needed), the replay browser in the main menu's side panel and
// the connect dialog that the menu's "connect" opens.

#include "windows/connectwindow.h"
#include "windows/multiwindow.h"
#include "windows/replaywidget.h"

#include <QObject>
#include <QPointer>

class GameWindows;
class MainWindow;

class LobbyWindows : public QObject {
    Q_OBJECT
public:
    explicit LobbyWindows(MainWindow *menu, QObject *parent = nullptr);
    ~LobbyWindows() override;

    MultiWindow *multiWindow() const { return m_multi; }
    GameWindows *gameWindows() const { return m_game; }
    ReplayWidget *replayWidget() const { return m_replays; }
    // Null until the menu first asks for it.
    ConnectWindow *connectWindow() const { return m_connect; }

public slots:
    // Makes the connect dialog on first use and opens it.
    void openConnect();

private:
    QPointer<MultiWindow> m_multi;
    GameWindows *m_game;
    QPointer<ReplayWidget> m_replays;
    QPointer<ConnectWindow> m_connect;
};
