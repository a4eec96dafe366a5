/*
 * Shows a soldier's name, person logo, level, experience against the threshold of the next level,
 * perk points, and the perks it can take now. fill copies a Trooper into the labels. It rebuilds
 * the perk list from Game::perkAvailable, with each perk offered at one level above the one it
 * holds, and keeps the list's scroll position. The list's mouseChanged signal reaches perkSlot,
 * which shows the description of the perk under the mouse. g_personWindow points to the last
 * window constructed.
 */
#include "windows/personwindow.h"

#include "engine/painter.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scrollbar.h"
#include "engine/widgets/textview.h"
#include "game/personlogo.h"
#include "windows/playerpaint.h"
#include "world/game.h"
#include "world/trooper.h"

#include <QCoreApplication>
#include <algorithm>

// The destructor clears this only when it still points to the window being destroyed.
PersonWindow *g_personWindow = nullptr;

// ---------------------------------------------------------------- PerkListItem

PerkListItem::PerkListItem(GListBox *box, int perk, int level)
    : GListBoxItem(box, label(perk, level)), m_perk(perk), m_level(level)
{
    setHeight(80);
}

QString PerkListItem::label(int perk, int level)
{
    // The label is bounded by PerkSlots, while description is bounded by PerkCount. A level below
    // 2 adds no suffix, and level 3 appends " # 3".
    if (perk < 0 || perk >= PerkSlots)
        return QString();
    QString text = gameText(QStringLiteral("perk") + QLatin1String(g_perkNames[perk]));
    if (level >= 2)
        text += QStringLiteral(" # %1").arg(level);
    return text;
}

QString PerkListItem::description(int perk, int level)
{
    if (perk < 0 || perk >= PerkCount)
        return QString();
    const QString name = QLatin1String(g_perkNames[perk]);
    // Only PerkAdrenalin has a text key per level, with the level written after "des".
    if (perk == PerkAdrenalin)
        return gameText(QStringLiteral("perk%1des%2").arg(name).arg(level));
    return gameText(QStringLiteral("perk%1des").arg(name));
}

// ---------------------------------------------------------------- PersonWindow

PersonWindow::PersonWindow() : GFrame(nullptr)
{
    resize(1600, 2000);
    fillColor = GColor(0.0f, 0.0f, 0.0f, 0.5f);
    textWidth = 80;
    textHeight = 70;

    m_name = new GLabel(QString(), this);
    m_name->setGeometry(120, 100, 600, 80);
    m_person = new GLabel(GTexture(), this);
    m_person->setGeometry(1200, 90, 100, 100);
    m_level = new GLabel(QString(), this);
    m_level->setGeometry(1320, 100, 300, 80);
    auto *expCaption = new GLabel(tr("exp"), this);
    expCaption->setGeometry(120, 200, 200, 80);
    m_experience = new GLabel(QString(), this);
    m_experience->setGeometry(340, 200, 740, 80);
    // Its place reaches under the value's: the text starts at the left, so
    // that it ends before the value.
    auto *pointsCaption = new GLabel(tr("perk points"), this);
    pointsCaption->setGeometry(1120, 200, 300, 80);
    pointsCaption->alignment = Qt::AlignLeft | Qt::AlignVCenter;
    m_points = new GLabel(QString(), this);
    m_points->setGeometry(1380, 200, 100, 80);

    m_perks = new GListBox(this);
    m_perks->setGeometry(188, 300, 1332, 800);
    m_perks->frameOn = true;
    m_perks->border = 50;
    m_perks->setMargins(25, 25, 25, 25);
    connect(m_perks, &GListBox::mouseChanged, this, &PersonWindow::perkSlot);

    m_description = new GTextView(this);
    m_description->setGeometry(188, 1200, 1332, 700);
    m_description->frameOn = true;
    m_description->border = 50;
    m_description->setMargins(40, 40, 40, 40);
    m_description->setVScrollBarMode(GScrollView::AlwaysOn);
    m_description->alignment = Qt::AlignLeft | Qt::AlignTop;

    g_personWindow = this;
}

PersonWindow::~PersonWindow()
{
    if (g_personWindow == this)
        g_personWindow = nullptr;
}

void PersonWindow::paintEvent(QPaintEvent *event)
{
    GFrame::paintEvent(event);
    // The person label is a picture label; the logo is drawn here in white
    // so that a missing person shows nothing.
    GPainter p;
    // The logo is drawn at the same place and size as the person label, with m_personIndex, which
    // fill sets to -1 when there is no soldier.
    drawPersonLogo(p, 1200, 90, 100, m_personIndex, GColor(1.0f, 1.0f, 1.0f, 1.0f));
}

void PersonWindow::fill(const QString &name, const Trooper *t)
{
    m_name->setText(name);
    m_personIndex = t ? t->person : -1;
    // With no soldier, every value and the perk list are emptied, while the name is still shown.
    if (!t) {
        m_level->setText(QString());
        m_experience->setText(QString());
        m_points->setText(QString());
        m_perks->clear();
        m_description->setText(QString());
        return;
    }
    // The clamp keeps the threshold index inside 0..LevelCount. A level above LevelCount uses the
    // entry at LevelCount, while the label shows the level unclamped.
    const int level = std::clamp(t->level, 0, LevelCount);
    m_level->setText(QString::number(t->level));
    m_experience->setText(QStringLiteral("%1/%2").arg(qint64(t->experience)).arg(g_levelThresholds[level]));
    m_points->setText(QString::number(t->perkPoints));

    // The scroll position is read before clear and restored after refilling, so a refresh does not
    // jump the list back to the top.
    const int scroll = m_perks->contentsY();
    m_perks->clear();
    for (int perk = 0; perk < PerkSlots; ++perk) {
        // A perk held at level 1 is offered as level 2 and labelled " # 2".
        const int next = t->perkLevel[perk] + 1;
        if (Game::perkAvailable(t->level, t->perkPoints, t->perkLevel, g_playerCount, perk, next))
            new PerkListItem(m_perks, perk, next);
    }
    m_perks->scrollTo(0, scroll);
}

void PersonWindow::perkSlot(GListBoxItem *item)
{
    // fill only ever adds PerkListItem entries, which makes the cast hold. A null item clears the
    // description.
    auto *perk = static_cast<PerkListItem *>(item);
    m_description->setText(perk ? PerkListItem::description(perk->perk(), perk->level()) : QString());
}
