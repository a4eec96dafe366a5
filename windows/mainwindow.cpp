/*
 * Builds the main menu page: eight buttons wired from a table to their slots, three logos, and a
 * side panel stacking the options and, once set, the replay browser. Raising either panel dims the
 * logos. The windows for new quests, continuing and credits are made on first use and kept.
 * Returning to the page refreshes a raised replay browser and visible options. Connecting is left
 * to whoever listens to connectRequested.
 */
#include "windows/mainwindow.h"

#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/widgetstack.h"
#include "game/client.h"
#include "windows/creditswindow.h"
#include "windows/loadingwindow.h"
#include "windows/menuart.h"
#include "windows/optionswidget.h"
#include "windows/questwindows.h"

#include <QMetaObject>

MainWindow::MainWindow() : PageWidget(MainPage)
{
    setFullScreenGeometry();
    // Each entry gives a button's translated text key, its top edge and the slot its click calls.
    // The first seven sit 250 apart from 300 down; quit stands apart at 2500.
    const struct {
        const char *key;
        int y;
        const char *slot;
    } table[8] = {
        {"new game", 300, SLOT(newSlot())},   {"survival", 550, SLOT(survivalSlot())},
        {"continue", 800, SLOT(continueSlot())}, {"connect", 1050, SLOT(connectSlot())},
        {"options", 1300, SLOT(optionsSlot())}, {"replays", 1550, SLOT(replaySlot())},
        {"credits", 1800, SLOT(creditsSlot())}, {"quit", 2500, SLOT(quitSlot())},
    };
    for (int i = 0; i < 8; ++i) {
        buttons[i] = new GButton(tr(table[i].key), this);
        buttons[i]->setGeometry(200, table[i].y, 1000, 220);
        connect(buttons[i], SIGNAL(clicked()), this, table[i].slot);
    }
    gameLogo = new GLabel(g_menuArt.gameLogo, this);
    gameLogo->setGeometry(1250, 150, 2300, 2300);
    publisherLogo = new GLabel(g_menuArt.publisherLogo, this);
    publisherLogo->setGeometry(3250, 1900, 500, 500);
    developerLogo = new GLabel(g_menuArt.developerLogo, this);
    developerLogo->setGeometry(3300, 2400, 400, 400);
    for (GLabel *l : {gameLogo, publisherLogo, developerLogo})
        l->color = logoColor();

    sidePanel = new GWidgetStack(this);
    sidePanel->setGeometry(1400, 200, 2400, 2600);
    options = new OptionsWidget(sidePanel);
    options->move(0, 0);
    sidePanel->addWidget(options, OptionsPanel);
    options->hide();

    // Without a controller there is no loading page to attach and no quest-name hook to set.
    if (g_client) {
        LoadingWindow::attach(g_client);
        // A new quest needs a folder of its own.
        g_client->hooks.findFreeQuestName = findFreeQuestName;
    }
}

void MainWindow::setReplayWidget(GWidget *widget)
{
    replays = widget;
    sidePanel->addWidget(widget, ReplayPanel);
    widget->setGeometry(0, 0, 2400, 2600);
}

void MainWindow::paintEvent(QPaintEvent *)
{
    paintPageBackground(this, GColor(0.3f, 0, 0, 1), GColor(0, 0, 0, 1), GColor(0, 0, 0, 1), GColor(0.6f, 0, 0, 1));
}

void MainWindow::pageShown()
{
    // invokeMethod calls the slot by name, so this page needs only the GWidget type; the replay
    // browser must have a refresh slot.
    if (replays && sidePanel->visibleWidget() == replays)
        QMetaObject::invokeMethod(replays, "refresh");
    followSettings();
}

void MainWindow::followSettings()
{
    if (options->isVisible())
        options->followSettings();
}

void MainWindow::openNewQuest(int mode)
{
    if (!newQuest)
        newQuest = new NewQuestWindow;
    newQuest->open(mode);
}

void MainWindow::newSlot()
{
    openNewQuest(NewQuestWindow::QuestMode);
}

void MainWindow::survivalSlot()
{
    openNewQuest(NewQuestWindow::SurvivalMode);
}

void MainWindow::continueSlot()
{
    if (!continueWindow)
        continueWindow = new ContinueWindow;
    continueWindow->open();
}

void MainWindow::connectSlot()
{
    // The connect dialog is the lobby's: whoever makes it listens here.
    emit connectRequested();
}

void MainWindow::dimLogos()
{
    // The logos step back behind the side panel.
    for (GLabel *l : {gameLogo, publisherLogo, developerLogo})
        l->color = dimLogoColor();
}

void MainWindow::optionsSlot()
{
    dimLogos();
    options->refresh();
    sidePanel->raiseWidget(OptionsPanel);
}

void MainWindow::replaySlot()
{
    // Until setReplayWidget has run there is no browser, and the button does nothing.
    if (!replays)
        return;
    dimLogos();
    sidePanel->raiseWidget(ReplayPanel);
    QMetaObject::invokeMethod(replays, "rescan");
}

void MainWindow::creditsSlot()
{
    // The credits window is made once, before its page is shown.
    if (!credits)
        credits = new CreditsWindow;
    showPage(CreditsPage);
}

void MainWindow::quitSlot()
{
    if (gApp)
        gApp->quit();
}

// Whatever the answer, back to the main page.
void MainWindow::movieSlot(int)
{
    showPage(MainPage);
}
