#pragma once
// The quest windows: a new quest (NewQuestWindow, then SingleWindow for the
// single player's person), saved quests to continue or remove
// (ContinueWindow), and the choice of episode and mission (QuestWindow,
// page 4). Every game starts through Client::startGame with the players
// written into g_gameSetup first.

#include "engine/widgets/button.h"
#include "engine/widgets/dialog.h"
#include "engine/widgets/page.h"

#include <QList>
#include <QString>
#include <QVector>

class GLabel;
class GLineEdit;
class GameSetup;
class HintWatcher;
class WidgetScrollView;

// A free quest folder in "replays": "quest01", else the first of "quest02"
// .. "quest99" that does not exist; the folder is made. Empty when all are
// taken or the folder cannot be made.
QString findFreeQuestName();

// The player's name the controller keeps (the network side's hello name).
QString questPlayerName();
void setQuestPlayerName(const QString &name);

class SingleWindow;

class NewQuestWindow : public GDialog {
    Q_OBJECT
public:
    enum Mode { QuestMode = 0, SurvivalMode = 1 };

    NewQuestWindow();
    // Opens for a campaign quest or survival.
    void open(int mode);

    int mode = QuestMode;
    int players = 1;
    int difficulty = 0;
    GLineEdit *nameEdit = nullptr;
    GButton *playersButton = nullptr;
    GButton *difficultyButton = nullptr;
    GButton *okButton = nullptr;
    GButton *cancelButton = nullptr;
    GLabel *hintLine = nullptr;
    SingleWindow *singleWindow = nullptr;

public slots:
    void playersSlot();
    void difSlot();
    void okSlot();
    // Return goes to the ok button wherever the focus is (after a click on
    // the players or difficulty button too), never closing unanswered.
    void accept() override;

private:
    QString playersHint() const;
    HintWatcher *hints = nullptr;
};

class SingleWindow : public GDialog {
    Q_OBJECT
public:
    explicit SingleWindow(NewQuestWindow *owner);
    void open();

    GButton *personButtons[5] = {};
    GButton *cancelButton = nullptr;
    GLabel *title = nullptr;
    GLabel *hintLine = nullptr;

public slots:
    void personSlot();

private:
    NewQuestWindow *owner;
    HintWatcher *hints = nullptr;
};

// One saved quest in the continue list, with its remove button.
class QuestEntryButton : public GButton {
    Q_OBJECT
public:
    QuestEntryButton(const QString &folder, const GameSetup &setup, GWidget *parent);

    QString folder;
    QString playerName; // player 1's, "Unnamed yet" when empty or missing
    int players = 0;
    QVector<int> persons; // of every player, -1 = none chosen
    int difficulty = 0;
    GButton *removeButton = nullptr;

    // The hint line's text for the entry.
    QString hint() const;

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

signals:
    void loadGame(const QString &folder);
    void removeGame(const QString &folder);
};

class ContinueWindow : public GDialog {
    Q_OBJECT
public:
    static constexpr int EntryHeight = 300;
    static constexpr int EntryStep = 340;

    ContinueWindow();
    // Lists the saved quests and opens, or says that there are none.
    void open();

    QList<QuestEntryButton *> entries;
    WidgetScrollView *view = nullptr;
    GLabel *title = nullptr;
    GLabel *hintLine = nullptr;
    GButton *cancelButton = nullptr;
    QString pendingRemove;

public slots:
    void loadGame(const QString &folder);
    void removeGame(const QString &folder);
    void removeConfirm(int answer);

private:
    void clearEntries();
    // Lists the quests again; the list keeps its scroll position.
    void refill(int scrollY);
    HintWatcher *hints = nullptr;
};

class QuestWindow : public PageWidget {
    Q_OBJECT
public:
    static constexpr int EpisodeRows = 10;
    static constexpr int MissionRows = 10;

    QuestWindow();

    void pageShown() override;
    void paintEvent(QPaintEvent *event) override;
    // Shows the opened missions of an episode (0: none).
    void selectEpisode(int episode);

    int currentEpisode = 0;
    GLabel *episodeLabels[EpisodeRows] = {};
    GButton *episodeButtons[EpisodeRows] = {};
    GLabel *missionLabels[MissionRows] = {};
    GButton *missionButtons[MissionRows] = {};
    int rowMission[MissionRows] = {};
    GButton *mainButton = nullptr;

public slots:
    void episodeSlot();
    void missionSlot();
    void mainSlot();
};

// Whether player 1 of a set-up has the mission open.
bool questMissionOpen(const GameSetup &setup, int episode, int mission);
