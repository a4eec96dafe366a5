#pragma once
// The replay browser of the main menu's side panel: replays by quest (a
// quest's folder holds one replay per mission won) or as the files and
// folders under "replays"; a double click plays one, at its pace or as a
// benchmark run at once, skipping the paused stretches or not. And the
// dialog that saves the last game's replay under a name.

#include "engine/widget.h"
#include "engine/widgets/dialog.h"
#include "engine/widgets/listbox.h"

#include <QString>
#include <array>
#include <cstdint>

class GButton;
class GLineEdit;
class GToggleButton;

// A line of the replay list: a replay file, a folder, or a quest with the
// last two characters of its folder's name and the persons of its players.
class ReplayListItem : public GListBoxItem {
public:
    static constexpr int MaxPersons = 4;

    ReplayListItem(GListBox *box, const QString &text, const QString &path, bool folder);
    // A quest: its folder name, its players (all of them counted, the first
    // four persons kept).
    void setQuest(const QString &folderName, int players, const int32_t *persons);

    QString path;
    bool folder = false;
    QString tag;     // the last two characters of a quest folder's name
    int players = 0; // a quest's player count
    std::array<int32_t, MaxPersons> persons{{-1, -1, -1, -1}};

    void paint(GPainter &painter, int viewportWidth) override;
};

class ReplayWidget : public GWidget {
    Q_OBJECT
public:
    enum Mode { QuestMode, OtherMode };
    static const QString Root; // "replays"

    explicit ReplayWidget(GWidget *parent = nullptr);

    int mode() const { return m_mode; }
    QString currentFolder() const { return m_folder; }
    QString chosenQuest() const { return m_quest; }
    GListBox *list() const { return m_list; }
    GButton *questsButton() const { return m_quests; }
    GButton *otherButton() const { return m_other; }
    GToggleButton *benchmarkButton() const { return m_benchmark; }
    GToggleButton *skipPausesButton() const { return m_skipPauses; }
    // The list's lines, as shown.
    QStringList lines() const;
    // The text of a failed playback's box for the controller's error code
    // (the version of a file of another version added).
    static QString errorText(int code, uint32_t versionA, uint32_t versionB);

public slots:
    // Lists the current mode's lines anew (the main menu calls it by name
    // when it raises the browser).
    void rescan();
    // Lists the same folder anew, keeping the chosen line and the scroll
    // position (the menu shown again after a game or a replay).
    void refresh();
    void modeChanged();
    void replaySelectedSlot(GListBoxItem *item);

private:
    void play(const QString &path);
    void scanOther();
    void scanQuests();
    void scanQuestReplays();

    GListBox *m_list;
    GButton *m_quests;
    GButton *m_other;
    GToggleButton *m_benchmark;
    GToggleButton *m_skipPauses;
    int m_mode = QuestMode;
    QString m_folder;
    QString m_quest;
};

class SaveReplayWindow : public GDialog {
    Q_OBJECT
public:
    // Its answer goes to receiver's slot (0 saved, 1 cancelled).
    SaveReplayWindow(QObject *receiver, const char *slot);

    // The name line preset to name, wholly selected and focused.
    void open(const QString &name);
    GLineEdit *nameEdit() const { return m_name; }
    QString typedName() const;
    GButton *saveButton() const { return m_save; }
    GButton *cancelButton() const { return m_cancel; }

public slots:
    void ok();
    void answer(int code);
    // Return anywhere in the dialog saves (the dialog closes only when the
    // replay was written).
    void accept() override;

private:
    void save();

    GLineEdit *m_name;
    GButton *m_save;
    GButton *m_cancel;
};
