#pragma once
// The mission loading page (page 1): the episode and mission titles and the
// briefing while the map loads, then "press to play" (or, in a network game,
// the ready message and "waiting for other players"). Made when the first
// game starts loading.

#include "engine/widgets/page.h"

class Client;
class GButton;
class GLabel;
class GTextView;
class HintWatcher;

class LoadingWindow : public PageWidget {
    Q_OBJECT
public:
    LoadingWindow();

    // Follows the controller's loading signals; the page itself is made on
    // the first loadingStarted, before the controller shows it.
    static void attach(Client *client);
    // The page, made when missing.
    static LoadingWindow *instance();

    void pageShown() override;
    void pageHidden() override;
    // Return, Enter or Space play once the map is loaded, as the play
    // button's "press to play" invites.
    void keyPressEvent(QKeyEvent *event) override;

    GLabel *episodeTitle = nullptr;
    GLabel *missionTitle = nullptr;
    GTextView *briefing = nullptr;
    GLabel *hintLine = nullptr;
    GButton *playButton = nullptr;
    GButton *menuButton = nullptr;

public slots:
    // The map is loaded.
    void setReady();
    // The map did not load.
    void loadFailed();
    void errorSlot(int answer);
    void readySlot();
    void menuSlot();

private:
    HintWatcher *hints = nullptr;
};
