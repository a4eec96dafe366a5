#pragma once
// The main menu (page 0): eight buttons, the logos on a red background and
// the side panel that holds the options and the replays.

#include "engine/widgets/page.h"

class ContinueWindow;
class CreditsWindow;
class GButton;
class GLabel;
class GWidgetStack;
class NewQuestWindow;
class OptionsWidget;

class MainWindow : public PageWidget {
    Q_OBJECT
public:
    enum PanelId { OptionsPanel = 0, ReplayPanel = 1 };

    // Follows the controller's loading signals (the loading page).
    MainWindow();

    void paintEvent(QPaintEvent *event) override;
    // Back on the menu with the replay browser raised: it lists anew what
    // the games since then recorded and saved; with the options raised,
    // they show the settings as the game and the console left them.
    void pageShown() override;

    // The replay browser once there is one: it goes second into the side
    // panel, at 1400, 200, 2400 x 2600; it is rescanned through its
    // rescan() slot when raised.
    void setReplayWidget(GWidget *widget);

    GButton *buttons[8] = {};
    GLabel *gameLogo = nullptr;
    GLabel *publisherLogo = nullptr;
    GLabel *developerLogo = nullptr;
    GWidgetStack *sidePanel = nullptr;
    OptionsWidget *options = nullptr;
    GWidget *replays = nullptr;
    NewQuestWindow *newQuest = nullptr;
    ContinueWindow *continueWindow = nullptr;
    CreditsWindow *credits = nullptr;

signals:
    void connectRequested();

public slots:
    void newSlot();
    void survivalSlot();
    void continueSlot();
    void connectSlot();
    void optionsSlot();
    void replaySlot();
    void creditsSlot();
    void quitSlot();
    void movieSlot(int answer);
    // Settings may have changed elsewhere (a console line): the open
    // options show them as they are now.
    void followSettings();

private:
    void openNewQuest(int mode);
    void dimLogos();
};
