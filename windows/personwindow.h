#pragma once
// The viewed player's soldier while the game is paused: name, person,
// level, experience and perk points, the perks that can be taken now and
// the description of the perk under the mouse. It only shows; the in-game
// windows fill it and take the clicks on the perks.

#include "engine/widgets/frame.h"
#include "engine/widgets/listbox.h"

#include <QString>
#include <cstdint>

class GLabel;
class GTextView;
class Trooper;

// A perk the soldier can take, at the level it would reach.
class PerkListItem : public GListBoxItem {
public:
    PerkListItem(GListBox *box, int perk, int level);
    int perk() const { return m_perk; }
    int level() const { return m_level; }
    // "perk<name>" translated, with " # <level>" from level 2 on.
    static QString label(int perk, int level);
    // The description shown for a perk at a level; empty outside the table.
    static QString description(int perk, int level);

private:
    int m_perk;
    int m_level;
};

class PersonWindow : public GFrame {
    Q_OBJECT
public:
    PersonWindow();
    ~PersonWindow() override;

    // Fills the window from a player's name and soldier (none: emptied). The
    // perk list keeps its scroll position.
    void fill(const QString &name, const Trooper *trooper);

    GLabel *nameLabel() const { return m_name; }
    GLabel *levelLabel() const { return m_level; }
    GLabel *experienceLabel() const { return m_experience; }
    GLabel *perkPointsLabel() const { return m_points; }
    GLabel *personLabel() const { return m_person; }
    GListBox *perkList() const { return m_perks; }
    GTextView *descriptionView() const { return m_description; }
    int person() const { return m_personIndex; }

    void paintEvent(QPaintEvent *event) override;

public slots:
    void perkSlot(GListBoxItem *item);

private:
    GLabel *m_name;
    GLabel *m_person;
    GLabel *m_level;
    GLabel *m_experience;
    GLabel *m_points;
    GListBox *m_perks;
    GTextView *m_description;
    int m_personIndex = -1;
};

// The one person window, set by its constructor.
extern PersonWindow *g_personWindow;
