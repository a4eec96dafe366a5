#include "windows/loadingwindow.h"

#include "engine/events.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/textview.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/server.h"
#include "windows/menuart.h"
#include "world/game.h"

#include <QKeyEvent>

LoadingWindow::LoadingWindow() : PageWidget(LoadingPage)
{
    setFullScreenGeometry();
    episodeTitle = new GLabel(QString(), this);
    episodeTitle->setGeometry(1000, 800, 2000, 200);
    missionTitle = new GLabel(QString(), this);
    missionTitle->setGeometry(1000, 1000, 2000, 200);
    for (GLabel *l : {episodeTitle, missionTitle}) {
        l->setAlignment(Qt::AlignCenter);
        l->textWidth = 160;
        l->textHeight = 100;
    }
    briefing = new GTextView(this);
    briefing->setGeometry(400, 1300, 3200, 800);
    briefing->setVScrollBarMode(GScrollView::AlwaysOff);
    briefing->alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    hintLine = new GLabel(QString(), this);
    hintLine->setGeometry(0, 2100, 4000, 200);
    hintLine->setAlignment(Qt::AlignCenter);
    playButton = new GButton(tr("loading"), this);
    playButton->frameOn = false;
    playButton->setGeometry(1000, 2300, 2000, 200);
    connect(playButton, SIGNAL(clicked()), this, SLOT(readySlot()));
    menuButton = new GButton(tr("main menu"), this);
    menuButton->setGeometry(200, 2600, 800, 200);
    connect(menuButton, SIGNAL(clicked()), this, SLOT(menuSlot()));
    menuButton->hide();
    hints = new HintWatcher(hintLine, this);
    hints->watch(menuButton, tr("back to main menu"));
    hints->watch(playButton, tr(""));
}

void LoadingWindow::attach(Client *client)
{
    connect(client, &Client::loadingStarted, client, [] { instance(); });
    connect(client, &Client::loadReady, client, [] { instance()->setReady(); });
    connect(client, &Client::loadFailed, client, [] { instance()->loadFailed(); });
}

LoadingWindow *LoadingWindow::instance()
{
    if (auto *w = qobject_cast<LoadingWindow *>(page(LoadingPage)))
        return w;
    return new LoadingWindow;
}

void LoadingWindow::pageShown()
{
    if (gApp)
        gApp->cursorVisible = false;
    if (g_episode != 0) {
        episodeTitle->setText(Game::tr(QStringLiteral("e%1name").arg(g_episode)));
        missionTitle->setText(Game::tr(QStringLiteral("e%1m%2name").arg(g_episode).arg(g_missionNumber)));
        briefing->setText(Game::tr(QStringLiteral("e%1m%2briefing").arg(g_episode).arg(g_missionNumber)));
    } else if (g_gameName == QLatin1String("survival")) {
        episodeTitle->setText(Game::tr(QStringLiteral("survival")));
        missionTitle->setText(QString());
        briefing->setText(Game::tr(QStringLiteral("survivalbriefing")));
    } else {
        // A map of its own (a scripted map played back from a replay): its
        // name, and no briefing that belongs to another game.
        episodeTitle->setText(g_gameName);
        missionTitle->setText(QString());
        briefing->setText(QString());
    }
    playButton->setText(tr("loading"));
    playButton->setEnabled(true);
    menuButton->hide();
}

void LoadingWindow::pageHidden()
{
    if (gApp)
        gApp->cursorVisible = true;
}

void LoadingWindow::setReady()
{
    if (g_client && g_client->mode == Client::ReplayMode) {
        showPage(GamePage);
        return;
    }
    playButton->setText(tr("press to play"));
    menuButton->show();
    if (gApp)
        gApp->cursorVisible = true;
}

void LoadingWindow::keyPressEvent(QKeyEvent *event)
{
    const int key = storedKeyCode(event->key());
    if (key == GKey::Return || key == GKey::Enter || key == ' ') {
        event->accept();
        // The menu button shows once the map is ready; the play button is
        // disabled while a network game waits for the others.
        if (menuButton->isVisible() && playButton->isEnabled())
            readySlot();
        return;
    }
    PageWidget::keyPressEvent(event);
}

void LoadingWindow::loadFailed()
{
    // The controller leaves a network game whose map does not load; a host
    // must also close its server, which would otherwise go on listening
    // for a game nobody plays.
    if (g_client && g_client->mode == Client::NetworkMode && g_server && g_server->isListening())
        g_server->shutdown();
    if (gApp)
        gApp->cursorVisible = true;
    // A replay goes back to the menu it was chosen in, whose browser tells
    // why it did not play: one box, not two.
    if (g_client && g_client->mode == Client::ReplayMode) {
        errorSlot(0);
        return;
    }
    showMessageBox(tr("cannot load map"), this, SLOT(errorSlot(int)), GMessageBox::Ok);
}

void LoadingWindow::errorSlot(int)
{
    showPage(MainPage);
    // Why the map did not load, when its script failed as it started.
    if (g_client)
        g_client->showScriptErrorBox();
}

void LoadingWindow::readySlot()
{
    if (!g_client || g_client->mode != Client::NetworkMode) {
        showPage(GamePage);
        return;
    }
    if (g_clientNet)
        g_clientNet->sendReady(true);
    playButton->setText(tr("waiting for other players"));
    playButton->setEnabled(false);
}

void LoadingWindow::menuSlot()
{
    if (!g_client) {
        showPage(MainPage);
        return;
    }
    g_client->stopNetwork();
    if (g_server)
        g_server->shutdown();
    if (g_client->running)
        g_client->stopGame(MainPage);
    else
        showPage(MainPage);
}
