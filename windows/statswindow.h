#pragma once
// The statistics page after a mission (page 5): the mission, victory or
// defeat, one row per player (name, person, level, experience, damage dealt
// and taken, frags, the mission's time) and the ways on: back to the menu,
// the mission again, the next mission (or, after survival, saving the
// replay). After the campaign's last mission "continue" plays the outro and
// unlocks the harder difficulty or the fifth person. And the dialog with
// the closing notes.

#include "engine/color.h"
#include "engine/widgets/dialog.h"
#include "engine/widgets/listbox.h"
#include "engine/widgets/page.h"

#include <QPointer>
#include <QString>
#include <cstdint>

class GButton;
class GLabel;
class GTextView;
class HintWatcher;
#include "windows/moviewindow.h"
#include "windows/replaywidget.h"

// One player's row; the values are copied when the page is filled, so the
// row stays as it was whatever happens to the world afterwards. A player who
// left after the end keeps his row, drawn faint.
class StatsListItem : public GListBoxItem {
public:
    struct Values {
        QString name;
        GColor colour{1.0f, 1.0f, 1.0f, 1.0f};
        int32_t person = -1;
        int32_t level = 0;
        int64_t experience = 0;
        int64_t dealt = 0;
        int64_t taken = 0;
        int32_t frags = 0;
        int64_t time = 0; // ms
        bool gone = false; // the player left after the end of the game
    };
    StatsListItem(GListBox *box, const Values &values);
    const Values &values() const { return m_values; }
    void paint(GPainter &painter, int viewportWidth) override;

private:
    Values m_values;
};

// The closing notes of the campaign.
class EndWindow : public GDialog {
    Q_OBJECT
public:
    EndWindow();
    void setText(const QString &text);
    GTextView *textView() const { return m_text; }

private:
    GTextView *m_text;
};

class StatsWindow : public PageWidget {
    Q_OBJECT
public:
    StatsWindow();
    ~StatsWindow() override;

    void pageShown() override;
    void paintEvent(QPaintEvent *event) override;

    GLabel *episodeLabel() const { return m_episode; }
    GLabel *missionLabel() const { return m_mission; }
    GLabel *resultLabel() const { return m_result; }
    GLabel *hintLabel() const { return m_hint; }
    GListBox *statsList() const { return m_list; }
    GButton *menuButton() const { return m_menu; }
    GButton *replayButton() const { return m_replay; }
    GButton *continueButton() const { return m_continue; }
    SaveReplayWindow *saveWindow() const { return m_save; }
    EndWindow *endWindow() const { return m_end; }
    // What the page was filled for (the controller's mode, quest or not).
    int shownMode() const { return m_mode; }

    MovieWindow *movieWindow() const { return m_movie; }

public slots:
    void menuSlot();
    void replaySlot();
    void saveContinueSlot();
    void saveAnswer(int answer);
    void movieSlot(int);
    // A player left after a network game.
    void lostClient(int slot);
    // The connection to the server was lost after a network game.
    void lostConnection();

private:
    // A network game's statistics close playing on (replay, a quest's
    // continue): some player is gone, which why says. False when this page
    // is not up for one.
    bool closePlayingOn(const QString &why);
    // Enables or disables a button; a disabled one keeps the reason, which
    // its hint then gives instead of what it would do.
    void allow(GButton *button, bool on, const QString &whyNot = QString());

    GLabel *m_episode;
    GLabel *m_mission;
    GLabel *m_result;
    GListBox *m_list;
    GLabel *m_hint;
    HintWatcher *m_hints;
    GButton *m_menu;
    GButton *m_replay;
    GButton *m_continue;
    // Top-level windows of their own, which the application may delete first.
    QPointer<SaveReplayWindow> m_save;
    QPointer<EndWindow> m_end;
    QPointer<MovieWindow> m_movie;
    int m_mode = 0;
    bool m_quest = false;
    QString m_replayWhyNot, m_continueWhyNot;
};
