/*
 * Lists replays and plays or saves them. ReplayWidget has two modes, chosen by m_mode, m_quest and
 * m_folder, which decide the scan rescan runs. One lists the quests under "replays", then the
 * replays of one chosen quest in episode and mission order. The other browses any folder and .zvr
 * file inside "replays". ReplayListItem keeps the path each row stands for; a quest row also keeps
 * its folder tag and up to MaxPersons person logos, which it paints. SaveReplayWindow asks for a
 * name, asks before overwriting an existing file and hands the name to the client.
 */
#include "windows/replaywidget.h"

#include "engine/files.h"
#include "engine/painter.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/messagebox.h"
#include "game/client.h"
#include "game/gamesetup.h"
#include "windows/playerpaint.h"
#include "world/game.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

// Every path the widget builds starts from this folder, and browsing is kept inside it.
const QString ReplayWidget::Root = QStringLiteral("replays");

namespace {

// Names in the order a player reads them: letters without regard to case,
// runs of digits by their value ("game2" before "game10").
bool readingOrder(const QString &a, const QString &b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Two digit runs are compared as numbers; a digit against a letter falls through to the
        // character comparison below.
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros aside, the longer run is the larger number.
            int si = i, sj = j;
            // Zeros are skipped but the last digit of a run is kept, so "000" compares as "0".
            while (si < ei - 1 && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < ej - 1 && b[sj] == QLatin1Char('0'))
                ++sj;
            // Without leading zeros, "10" (2 digits) is larger than "9" (1 digit). Runs of equal
            // length compare character by character, which for digits is their numeric order.
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int c = QStringRef(&a, si, ei - si).compare(QStringRef(&b, sj, ej - sj));
            if (c != 0)
                return c < 0;
            // Equal numbers, such as "07" and "7", move both names past their runs.
            i = ei;
            j = ej;
            continue;
        }
        // Other characters compare case-folded, so "Game" and "game" tie here.
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    // When one name runs out, the one with fewer characters left comes first: "game" before
    // "game2".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // the same to a reader: one fixed order all the same
}

QStringList inReadingOrder(QStringList names)
{
    // The final a < b in readingOrder separates names a reader would see as equal, such as "Game"
    // and "game", so the sort gets one fixed order.
    std::sort(names.begin(), names.end(), readingOrder);
    return names;
}

} // namespace

// ---------------------------------------------------------------- ReplayListItem

ReplayListItem::ReplayListItem(GListBox *box, const QString &text, const QString &p, bool isFolder)
    : GListBoxItem(box, text), path(p), folder(isFolder)
{
    // Rows are 100 high, the size of a person logo.
    setHeight(100);
}

void ReplayListItem::setQuest(const QString &folderName, int count, const int32_t *list)
{
    // A non-empty tag marks a quest row, which paint draws differently from a plain item.
    tag = folderName.right(2);
    // A negative count is taken as no players.
    players = std::max(count, 0);
    for (int i = 0; i < MaxPersons; ++i)
        persons[size_t(i)] = i < players && list ? list[i] : -1;
}

void ReplayListItem::paint(GPainter &p, int viewportWidth)
{
    // Rows without a tag are drawn as plain list items.
    if (tag.isEmpty()) {
        GListBoxItem::paint(p, viewportWidth);
        return;
    }
    const GColor white(1.0f, 1.0f, 1.0f, 1.0f);
    p.setBlendMode(2);
    p.setColor(white);
    p.drawString(20, 20, QStringLiteral("["));
    p.drawString(100, 20, tag);
    for (int i = 0; i < MaxPersons; ++i)
        drawPersonLogo(p, 240 + 100 * i, 0, 100, persons[size_t(i)], white);
    p.setColor(white);
    const int shown = std::min(players, int(MaxPersons));
    // The text starts after the shown logos: two players put it at x = 480, four at 680.
    const int x = 280 + 100 * shown;
    p.drawString(x, 20, text());
    // The closing bracket goes after the text, whose width is measured in the painter's font and
    // scaled by the font size's width.
    const int textW = int(p.font().width(textBytes()) * float(p.fontSize().width()));
    p.drawString(x + textW, 20, QStringLiteral("]"));
}

// ---------------------------------------------------------------- ReplayWidget

ReplayWidget::ReplayWidget(GWidget *parent) : GWidget(parent), m_folder(Root)
{
    resize(2400, 2600);
    auto *title = new GLabel(tr("replays"), this);
    title->setGeometry(0, 0, 2400, 200);
    title->alignment = Qt::AlignCenter;
    title->textWidth = 120;
    title->textHeight = 110;

    m_quests = new GButton(tr("quests"), this);
    m_quests->setGeometry(400, 300, 700, 160);
    m_quests->setToggleButton(true);
    m_other = new GButton(tr("else"), this);
    m_other->setGeometry(1300, 300, 700, 160);
    m_other->setToggleButton(true);
    connect(m_quests, &GButton::clicked, this, &ReplayWidget::modeChanged);
    connect(m_other, &GButton::clicked, this, &ReplayWidget::modeChanged);

    m_list = new GListBox(this);
    m_list->setGeometry(200, 500, 2000, 1800);
    m_list->frameOn = true;
    m_list->border = 60;
    m_list->setMargins(30, 30, 30, 30);
    m_list->textWidth = 70;
    m_list->textHeight = 70;
    // Choosing a row goes to replaySelectedSlot, which enters a folder or quest, or plays a file.
    connect(m_list, &GListBox::selected, this, &ReplayWidget::replaySelectedSlot);

    m_benchmark = new GToggleButton(tr("benchmark"), this);
    m_benchmark->setGeometry(400, 2340, 1600, 120);
    m_skipPauses = new GToggleButton(tr("skip pauses"), this);
    m_skipPauses->setGeometry(400, 2480, 1600, 120);
    // skip pauses starts on and benchmark off; the quests button starts on.
    m_skipPauses->setOn(true);

    m_quests->setOn(true);
}

QStringList ReplayWidget::lines() const
{
    QStringList out;
    for (GListBoxItem *it = m_list->firstItem(); it; it = it->next())
        out << it->text();
    return out;
}

void ReplayWidget::modeChanged()
{
    // Either button switches mode and starts again at the root with no quest chosen. Both buttons
    // are set afterwards, so exactly one is on, even after a click that toggled the pressed one
    // off.
    m_mode = sender() == m_quests ? QuestMode : OtherMode;
    m_quest.clear();
    m_folder = Root;
    m_quests->setOn(m_mode == QuestMode);
    m_other->setOn(m_mode == OtherMode);
    rescan();
}

void ReplayWidget::rescan()
{
    // The list is emptied before each scan adds its rows again.
    m_list->clear();
    if (m_mode == OtherMode)
        scanOther();
    else if (m_quest.isEmpty())
        scanQuests();
    else
        scanQuestReplays();
}

void ReplayWidget::refresh()
{
    // The scroll position and the chosen row's path are kept across the rescan. The row is found
    // again by path, so a row that is gone leaves nothing chosen, while the list still scrolls
    // back.
    const int x = m_list->contentsX();
    const int y = m_list->contentsY();
    const auto *chosen = static_cast<const ReplayListItem *>(m_list->currentItem());
    const QString path = chosen ? chosen->path : QString();
    rescan();
    for (GListBoxItem *it = m_list->firstItem(); it && !path.isEmpty(); it = it->next()) {
        if (static_cast<ReplayListItem *>(it)->path == path) {
            m_list->setCurrentItem(it);
            break;
        }
    }
    m_list->scrollTo(x, y);
}

void ReplayWidget::scanOther()
{
    const bool atRoot = m_folder == Root;
    // Below the root, a ".." row comes first; its path is cleaned when it is chosen.
    if (!atRoot)
        new ReplayListItem(m_list, QStringLiteral("[ .. ]"), m_folder + QStringLiteral("/.."), true);
    for (const QString &name : inReadingOrder(folderEntries(m_folder, FolderEntries::Folders))) {
        // A quest is left to the quests list, which shows only the quests
        // directly under "replays" whose save loads. Any other folder with a
        // save (one damaged, or written by another version of the game; a
        // quest moved into a folder of its own) is browsed here, so that its
        // replays can still be played.
        if (atRoot && GameSetup().loadQuest(name))
            continue;
        new ReplayListItem(m_list, QStringLiteral("[ %1 ]").arg(name), QStringLiteral("%1/%2").arg(m_folder, name), true);
    }
    // A name the player gave may begin with a dot: such a replay is listed too.
    // Names in the game's code page (saved so on another system) are listed
    // as well as the system's own.
    for (const QString &name : inReadingOrder(folderEntries(m_folder, FolderEntries::Files, QStringLiteral(".zvr"))))
        new ReplayListItem(m_list, name.left(name.size() - 4), QStringLiteral("%1/%2").arg(m_folder, name), false);
}

void ReplayWidget::scanQuests()
{
    for (const QString &name : inReadingOrder(folderEntries(Root, FolderEntries::Folders))) {
        GameSetup quest;
        if (!quest.loadQuest(name))
            continue;
        const SetupPlayer *first = quest.player(1);
        const QString player = first && !first->name.isEmpty() ? first->name : tr("Unnamed yet");
        // The row text is player 1's name and the translated difficulty.
        const QString text = QStringLiteral("%1 - %2").arg(player, gameText(QStringLiteral("dif%1").arg(quest.difficulty)));
        auto *item = new ReplayListItem(m_list, text, name, true);
        // At most MaxPersons persons are copied; the count given to setQuest may be larger, and
        // paint limits the text position to MaxPersons.
        int32_t persons[ReplayListItem::MaxPersons] = {-1, -1, -1, -1};
        int i = 0;
        for (const auto &p : quest.players) {
            if (i == ReplayListItem::MaxPersons)
                break;
            persons[i++] = p.second.person;
        }
        item->setQuest(name, quest.playerCount(), persons);
    }
}

void ReplayWidget::scanQuestReplays()
{
    for (int episode = 1; episode <= EpisodeCount; ++episode) {
        for (int32_t mission : missionOrder(episode)) {
            // Replays are looked for as e<episode>m<mission>.zvr inside the quest folder, in
            // missionOrder's order; missing files are skipped.
            const QString path = QStringLiteral("%1/%2/e%3m%4.zvr").arg(Root, m_quest).arg(episode).arg(mission);
            if (!pathExists(path))
                continue;
            // Secret missions show "s" in place of their number, giving a row such as "1.s - "
            // followed by the name.
            const QString number = isSecretMission(episode, mission) ? QStringLiteral("s") : QString::number(mission);
            const QString name = gameText(QStringLiteral("e%1m%2name").arg(episode).arg(mission));
            new ReplayListItem(m_list, QStringLiteral("%1.%2 - %3").arg(episode).arg(number, name), path, false);
        }
    }
}

void ReplayWidget::replaySelectedSlot(GListBoxItem *selected)
{
    auto *item = static_cast<ReplayListItem *>(selected);
    if (!item)
        return;
    // In quest mode the first choice picks a quest, whose folder name becomes m_quest; the next
    // choice plays a replay.
    if (m_mode == QuestMode) {
        if (!m_quest.isEmpty()) {
            play(item->path);
        } else {
            m_quest = item->path;
            rescan();
        }
        return;
    }
    if (!item->folder) {
        play(item->path);
        return;
    }
    // Folders are entered by their cleaned path, which never leads out of
    // the replays folder.
    const QString folder = QDir::cleanPath(item->path);
    // cleanPath folds ".." away, so "replays/a/.." becomes "replays"; any result outside Root is
    // replaced by Root.
    m_folder = folder == Root || folder.startsWith(Root + QLatin1Char('/')) ? folder : Root;
    rescan();
}

QString ReplayWidget::errorText(int code, uint32_t versionA, uint32_t versionB)
{
    const QByteArray key = Client::replayErrorMessage(code).toUtf8();
    // The message key is translated in the "Client" context; only a version mismatch adds the two
    // versions.
    QString text = QCoreApplication::translate("Client", key.constData());
    if (code == ReplayBadVersion)
        text += QStringLiteral(" %1").arg(formatVersion(int32_t(versionA), int32_t(versionB)));
    return tr("error: %1").arg(text);
}

void ReplayWidget::play(const QString &path)
{
    if (!g_client)
        return;
    // The benchmark flag is passed for both of the first two options.
    const bool bench = m_benchmark->isOn;
    if (g_client->playReplay(path, bench, bench, m_skipPauses->isOn))
        return;
    // A file removed since the list was shown is gone, not broken: the box
    // says so and the list no longer offers it.
    if (g_client->replayError() == ReplayNotReplay && !pathExists(path)) {
        showMessageBox(tr("error: %1").arg(tr("replay file not found")), nullptr, nullptr,
                       GMessageBox::Ok);
        rescan();
        return;
    }
    showMessageBox(errorText(g_client->replayError(), g_client->replayVersionA(), g_client->replayVersionB()),
                   nullptr, nullptr, GMessageBox::Ok);
}

// ---------------------------------------------------------------- SaveReplayWindow

SaveReplayWindow::SaveReplayWindow(QObject *receiver, const char *slot) : GDialog(0, receiver, slot)
{
    setGeometry(1200, 1150, 1600, 700);
    auto *title = new GLabel(tr("save replay to"), this);
    title->setGeometry(0, 70, width(), 150);
    title->alignment = Qt::AlignCenter;
    m_name = new GLineEdit(this);
    // Given by its corners, the edit spans x = 150 to 1449 and y = 220 to 419.
    m_name->setGeometry(QRect(QPoint(150, 220), QPoint(width() - 151, 419)));
    m_name->frameOn = true;
    m_name->border = 60;
    m_name->setMaxLength(120);
    m_name->fillColor = GColor(0.0f, 0.0f, 0.0f, 0.8f); // what lies behind must not show through
    connect(m_name, &GLineEdit::returnPressed, this, &SaveReplayWindow::ok);
    m_save = new GButton(tr("save"), this);
    m_save->setGeometry(200, 440, 550, 160);
    connect(m_save, &GButton::clicked, this, &SaveReplayWindow::ok);
    m_cancel = new GButton(tr("cancel"), this);
    m_cancel->setGeometry(850, 440, 550, 160);
    connect(m_cancel, &GButton::clicked, this, &GDialog::reject);
}

void SaveReplayWindow::open(const QString &name)
{
    showAndFocus();
    m_name->setText(name);
    // The suggested name is selected whole, so typing replaces it.
    m_name->selectAll();
    m_name->setFocus();
}

void SaveReplayWindow::accept()
{
    // Return goes through ok, so an existing file is still asked about.
    ok();
}

// The name typed, without the blanks around it, which would only make the
// file hard to tell in the list.
QString SaveReplayWindow::typedName() const
{
    return m_name->text().trimmed();
}

void SaveReplayWindow::ok()
{
    const QString name = typedName();
    // A name that is no plain file name is refused before any question.
    if (isSafeSaveName(name) && pathExists(QStringLiteral("replays/%1.zvr").arg(name))) {
        showMessageBox(tr("file %1.zvr exists, owerwrite?").arg(name), this, SLOT(answer(int)), GMessageBox::Yes,
                       GMessageBox::No);
        return;
    }
    save();
}

void SaveReplayWindow::answer(int code)
{
    // Any answer other than No goes on to save.
    if (code != GMessageBox::No)
        save();
}

void SaveReplayWindow::save()
{
    const QString name = typedName();
    // The name is read and checked again, since the text may have changed while the question was
    // open. The client does the writing, and any refusal keeps the window open behind a message.
    if (!g_client || !isSafeSaveName(name) || !g_client->saveReplay(name)) {
        showMessageBox(tr("cannot save to file %1.zvr").arg(name), nullptr, nullptr, GMessageBox::Ok);
        return;
    }
    // Only a successful save finishes the dialog.
    done(Accepted);
}
