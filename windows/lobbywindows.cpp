/*
 * Builds the lobby page and the in-game windows up front, hands the replay browser to the menu's
 * side panel, and makes the connect dialog lazily when the menu signals.
 */
#include "windows/lobbywindows.h"

#include "engine/widgets/widgetstack.h"
#include "windows/connectwindow.h"
#include "windows/gamewindows.h"
#include "windows/mainwindow.h"
#include "windows/multiwindow.h"
#include "windows/replaywidget.h"

LobbyWindows::LobbyWindows(MainWindow *menu, QObject *parent)
    : QObject(parent), m_multi(new MultiWindow), m_game(new GameWindows(this))
{
    if (menu) {
        m_replays = new ReplayWidget(menu->sidePanel);
        menu->setReplayWidget(m_replays);
        m_replays->hide(); // until the menu raises it
        connect(menu, &MainWindow::connectRequested, this, &LobbyWindows::openConnect);
    }
}

LobbyWindows::~LobbyWindows()
{
    // Top-level windows the application has not deleted yet.
    delete m_connect.data();
    delete m_multi.data();
}

void LobbyWindows::openConnect()
{
    // The guard turns null if the application deleted the dialog, so a new one is made then.
    if (!m_connect)
        m_connect = new ConnectWindow;
    m_connect->open();
}
