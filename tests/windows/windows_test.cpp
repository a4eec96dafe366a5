// The menu windows headless: the intro's timing, quest folders, the quest
// lists read from saves of every shape, the new-quest choices, the options
// panel and the key-binding rows, driven through the real input router.

#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/resources.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/widgetstack.h"
#include "engine/pak.h"
#include "engine/widgets/button.h"
#include "engine/widgets/combobox.h"
#include "game/client.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "windows/menuart.h"
#include "tests/engine/widgets/widget_fixture.h"
#include "tests/windows/fake_menu_app.h"
#include "windows/creditswindow.h"
#include "windows/loadingwindow.h"
#include "windows/mainwindow.h"
#include "windows/moviewindow.h"
#include "windows/optionswidget.h"
#include "windows/questwindows.h"
#include "world/game.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using widgettest::WidgetTest;
using widgettest::eventLoopTurn;

namespace {

// --- the intro as a function of time ---------------------------------------------

TEST(IntroTiming, PhaseTable)
{
    // One row per instant: the phase, the picture file drawn (empty for none), its alpha and the
    // text scroll.
    struct Case {
        qint64 t;
        int phase;
        QString picture;
        float alpha;
        int scroll;
    };
    // Phase boundaries are tested from both sides where they matter, such as 1999 and 2000 for the
    // first picture, or 87599 and 87600 for the end of the frames.
    const Case cases[] = {
        {0, 0, "", 1.0f, 0},
        {1999, 0, "", 1.0f, 0},
        {2000, 1, "movie/intro/Peltorin.jpg", 0.0f, 0},
        {2500, 1, "movie/intro/Peltorin.jpg", 0.5f, 0},
        {4500, 1, "movie/intro/Peltorin.jpg", 0.5f, 0},
        {5000, 2, "movie/intro/Halvorn.jpg", 0.0f, 0},
        {8100, 3, "", 1.0f, 0},
        {8200, 4, "movie/intro/space.jpg", 0.0f, -90},
        {9200, 4, "movie/intro/space.jpg", 0.5f, 0},
        {20000, 4, "movie/intro/space.jpg", 1.0f, 972},
        {36400, 5, "", 1.0f, 0},
        {37400, 6, "movie/intro/00182.jpg", 1.0f, 0},
        {87599, 6, "movie/intro/01436.jpg", 1.0f, 0},
        {87600, 7, "", 1.0f, 0},
        {87800, 8, "movie/intro/game.jpg", 0.0f, 0},
        {94799, 8, "movie/intro/game.jpg", 0.0005f, 0},
        {94800, 9, "", 1.0f, 0},
    };
    // The scroll moves 9 units per 100 ms: -90 at 8200, 0 a second later at 9200, and 972 after a
    // further 10800 ms; the frames advance every 40 ms from 00182 at 37400, so 87599 gives (87599
    // - 37400) / 40 + 182 = 1436.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        const IntroStep s = introStepAt(c.t);
        EXPECT_EQ(s.phase, c.phase);
        EXPECT_EQ(s.picture, c.picture);
        EXPECT_NEAR(s.alpha, c.alpha, 1e-4);
        EXPECT_EQ(s.scroll, c.scroll);
    }
    // The intro ends exactly at TotalLength, not a millisecond earlier.
    EXPECT_TRUE(introStepAt(IntroStep::TotalLength).ended());
    EXPECT_FALSE(introStepAt(IntroStep::TotalLength - 1).ended());
    int total = 0;
    for (int p = 0; p < IntroStep::PhaseCount; ++p)
        total += introPhaseLength(p);
    // The phase lengths add up to 94800, the time at which the table's final phase starts.
    EXPECT_EQ(total, 94800);
    // The first picture and the game picture are drawn at different sizes.
    EXPECT_EQ(introStepAt(2000).size, QSize(2400, 1200));
    EXPECT_EQ(introStepAt(87800).size, QSize(4600, 2300));
    // Frame numbers are padded to five digits.
    EXPECT_EQ(movieFramePath(QStringLiteral("outro"), 7), QStringLiteral("movie/outro/00007.jpg"));
}

// --- quest folders ------------------------------------------------------------------

TEST(FindFreeQuestName, Table)
{
    // A case name, the quest folders present, whether replays can be written to, and the name
    // expected (empty for none).
    struct Case {
        const char *name;
        QStringList present;
        bool writable;
        QString expected;
    };
    QStringList all;
    // The names quest01 to quest99, zero-padded to two digits.
    for (int n = 1; n <= 99; ++n)
        all << QStringLiteral("quest%1").arg(n, 2, 10, QLatin1Char('0'));
    // Names are searched from quest01 upwards and the first free one is taken, a gap included; no
    // name comes back when all 99 exist or when nothing can be created.
    const Case cases[] = {
        {"none", {}, true, "quest01"},
        {"gap", {"quest01", "quest03"}, true, "quest02"},
        {"first free after several", {"quest01", "quest02", "quest03"}, true, "quest04"},
        {"ten", QStringList(all.mid(0, 9)), true, "quest10"},
        {"all 99 taken", all, true, ""},
        {"unwritable folder", {}, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty replays folder.
        QDir(QStringLiteral("replays")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("replays")));
        for (const QString &f : c.present)
            ASSERT_TRUE(QDir().mkpath(QStringLiteral("replays/") + f));
        if (!c.writable)
            QFile::setPermissions(QStringLiteral("replays"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString got = findFreeQuestName();
        // Write permission comes back before the checks, so the next case can remove the folder.
        QFile::setPermissions(QStringLiteral("replays"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!c.writable && getuid() == 0)
            continue; // root writes anywhere
        EXPECT_EQ(got, c.expected);
        if (!c.expected.isEmpty()) {
            // The name found is also created as a folder, which reserves it.
            EXPECT_TRUE(QFileInfo(QStringLiteral("replays/") + got).isDir());
        }
    }
}

// --- windows over a headless application ---------------------------------------------

class WindowsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        // Resets globals that other tests change: the quest set-up and the flags that widen the
        // person and difficulty choices.
        WidgetTest::SetUp();
        g_gameSetup = GameSetup();
        g_useJady = false;
        g_useHard = false;
    }
    void TearDown() override
    {
        WidgetTest::TearDown();
        // The set-up is cleared again after the base tear-down, since tests here load quests into
        // it.
        g_gameSetup = GameSetup();
    }
    // The centre of a widget on the drawing space.
    static QPoint centre(const GWidget *w) { return w->globalRect().center(); }
    // The topmost message box, if one is open.
    GMessageBox *messageBox() const
    {
        // Searched from the top window down, returning the first visible box.
        for (int i = app->windows.size() - 1; i >= 0; --i)
            if (auto *b = qobject_cast<GMessageBox *>(app->windows[i]))
                if (b->isVisible())
                    return b;
        return nullptr;
    }

    // The application side as the menu windows see it; the options tests read and set its music,
    // movie, custom music and key bindings through it.
    FakeMenuApp menuApp;
};

// A quest save: players with their persons and names; opened missions.
void saveQuest(const QString &name, const QVector<int> &persons, const QList<int> &opened, int difficulty = 0,
               const QString &firstName = QStringLiteral("Ann"))
{
    // Players are numbered from 1, the first named firstName and the others P2, P3 and so on, and
    // every player gets the same missions opened.
    GameSetup s;
    s.name = name;
    s.difficulty = uint32_t(difficulty);
    for (int i = 0; i < persons.size(); ++i) {
        SetupPlayer *p = s.addPlayer(i + 1);
        p->name = i == 0 ? firstName : QStringLiteral("P%1").arg(i + 1);
        p->person = persons[i];
        for (int key : opened)
            p->mission(key)->available = 1;
    }
    // The quest's folder is made before the save is written into it.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("replays/") + name));
    QString error;
    // The error text is printed on failure.
    ASSERT_TRUE(s.saveQuest(&error)) << error.toStdString();
}

TEST_F(WindowsTest, QuestSavesOfEveryShapeListAndOpen)
{
    // The key of the first mission of every episode, such as 101 for episode one.
    QList<int> allEpisodes;
    for (int e = 1; e <= EpisodeCount; ++e)
        allEpisodes << GameSetup::missionKey(e, 1);
    struct Case {
        const char *folder;
        QVector<int> persons;
        QList<int> opened;
        QString shownName;
        QString hint;
        int openEpisodes;    // episode rows shown
        int selected;        // episode selected
        int missionRows;     // rows of the selected episode
    };
    // One player gives a singleplayer hint with the person's name; any other count, zero included,
    // gives a multiplayer hint with the count. quest04 has every episode open plus 702, so seven
    // rows show, the seventh is selected and it lists two missions. Person -1 gives an empty name
    // in the hint.
    const QList<Case> cases = {
        {"quest01", {}, {101}, "Unnamed yet", "multiplayer - 0 players - dif0", 0, 0, 0},
        {"quest02", {-1, -1}, {101}, "Ann", "multiplayer - 2 players - dif0", 1, 1, 1},
        {"quest03", {0, 1, 2, 3}, {101, 102, 103}, "Ann", "multiplayer - 4 players - dif0", 1, 1, 3},
        {"quest04", {2}, allEpisodes + QList<int>{702}, "Ann", "singleplayer - personname2 - dif0", 7, 7, 2},
        {"quest05", {4}, {}, "Ann", "singleplayer - personname4 - dif0", 0, 0, 0},
        {"quest06", {-1}, {101}, "", "singleplayer -  - dif0", 1, 1, 1},
    };
    // An empty shownName saves the first player with a null name, which the list shows as Unnamed
    // yet.
    for (const Case &c : cases)
        saveQuest(QLatin1String(c.folder), c.persons, c.opened, 0,
                  c.shownName.isEmpty() ? QString() : QStringLiteral("Ann"));
    // A folder whose save does not parse.
    QDir().mkpath(QStringLiteral("replays/broken"));
    testsupport::writeFile(QStringLiteral("replays/broken/quest.sav"), "not a save");

    ContinueWindow window;
    window.open();
    ASSERT_TRUE(window.isVisible());
    ASSERT_EQ(window.entries.size(), cases.size()); // the broken save is not listed
    // A single quest window is reused; each quest is loaded into g_gameSetup before pageShown()
    // reads it again.
    auto *quests = new QuestWindow;
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.folder);
        QuestEntryButton *e = window.entries[i];
        EXPECT_EQ(e->folder, QLatin1String(c.folder));
        EXPECT_EQ(e->playerName, c.shownName.isEmpty() ? QStringLiteral("Unnamed yet") : c.shownName);
        EXPECT_EQ(e->persons, c.persons);
        EXPECT_EQ(e->hint(), c.hint);
        e->paintEvent(nullptr); // logos at -1 and missing players are skipped

        ASSERT_TRUE(g_gameSetup.loadQuest(QLatin1String(c.folder)));
        quests->pageShown();
        int shown = 0;
        for (int r = 0; r < QuestWindow::EpisodeRows; ++r)
            shown += quests->episodeButtons[r]->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, c.openEpisodes);
        EXPECT_EQ(quests->currentEpisode, c.selected);
        int rows = 0;
        for (int r = 0; r < QuestWindow::MissionRows; ++r)
            rows += quests->missionButtons[r]->isVisible() ? 1 : 0;
        EXPECT_EQ(rows, c.missionRows);
        for (int r = 0; r < QuestWindow::EpisodeRows; ++r)
            EXPECT_EQ(quests->episodeButtons[r]->isOn, r + 1 == c.selected);
        quests->paintEvent(nullptr);
    }
}

TEST_F(WindowsTest, QuestWindowLabelsSecretMissionsAndWalksTheChain)
{
    // Find a secret mission in the tables and open the chain up to it.
    int episode = 0, secret = 0;
    // Finds the first secret mission in episode order; break leaves the mission loop, and the
    // !secret test stops the episode loop.
    for (int e = 1; e <= EpisodeCount && !secret; ++e)
        for (int m : missionOrder(e))
            if (isSecretMission(e, m)) {
                episode = e;
                secret = m;
                break;
            }
    ASSERT_NE(secret, 0);
    // Opens the first mission of every episode up to that one, then each mission of that episode,
    // so the whole chain up to the secret mission is open.
    QList<int> opened;
    for (int e = 1; e <= episode; ++e)
        opened << GameSetup::missionKey(e, 1);
    for (int m : missionOrder(episode))
        opened << GameSetup::missionKey(episode, m);
    saveQuest(QStringLiteral("quest01"), {0}, opened);
    ASSERT_TRUE(g_gameSetup.loadQuest(QStringLiteral("quest01")));
    QuestWindow quests;
    quests.pageShown();
    EXPECT_EQ(quests.currentEpisode, episode);
    const QVector<int> order = missionOrder(episode);
    int secretRows = 0;
    // Rows follow missionOrder up to the window's row count, and secret missions are labelled
    // without their number.
    for (int r = 0; r < qMin(order.size(), int(QuestWindow::MissionRows)); ++r) {
        EXPECT_EQ(quests.rowMission[r], order[r]);
        const bool isSecret = isSecretMission(episode, order[r]);
        EXPECT_EQ(quests.missionLabels[r]->text(),
                  isSecret ? QStringLiteral("secret mission") : QStringLiteral("mission %1").arg(order[r]));
        secretRows += isSecret ? 1 : 0;
    }
    EXPECT_GE(secretRows, 1);
    // Outside the table nothing is walked.
    quests.selectEpisode(EpisodeCount + 1);
    EXPECT_EQ(quests.rowMission[0], 0);
}

TEST_F(WindowsTest, AQuestOpensItsPageOrSaysWhyNot)
{
    saveQuest(QStringLiteral("quest01"), {0}, {101});
    saveQuest(QStringLiteral("quest02"), {1}, {101, 102});
    // Creates the quest page that a successful entry shows.
    new QuestWindow;
    ContinueWindow window;
    window.open();
    ASSERT_EQ(window.entries.size(), 2);
    // A save spoilt after the list was made.
    testsupport::writeFile(QStringLiteral("replays/quest01/quest.sav"), "spoilt");
    click(centre(window.entries[0]));
    ASSERT_NE(messageBox(), nullptr);
    EXPECT_EQ(messageBox()->textLabel()->text(), QStringLiteral("cannot load quest from 'quest01'"));
    EXPECT_TRUE(window.isVisible());
    // Return dismisses the message box and leaves the list open.
    key(GKey::Return);
    eventLoopTurn();
    click(centre(window.entries[1]));
    EXPECT_EQ(currentPage(), page(QuestPage));
    EXPECT_EQ(g_gameSetup.name, QStringLiteral("quest02"));
    // quest02 has missions 101 and 102 open, so the second row is mission 2.
    EXPECT_EQ(static_cast<QuestWindow *>(page(QuestPage))->rowMission[1], 2);
}

TEST_F(WindowsTest, NoSavedQuestSaysSoAndStaysClosed)
{
    ContinueWindow window;
    window.open();
    // With no saves, open() shows a message instead of an empty list.
    EXPECT_TRUE(window.isHidden());
    ASSERT_NE(messageBox(), nullptr);
    EXPECT_EQ(messageBox()->textLabel()->text(), QStringLiteral("no quests found"));
}

TEST_F(WindowsTest, RemovingAQuestAsksFirst)
{
    struct Case {
        const char *name;
        int answer; // a message box button, or a key (the answer then 0)
        int key;
        bool removed;
    };
    // Only "yes" removes: Return answers no button, and keeps the quest.
    const Case cases[] = {{"yes", GMessageBox::Yes, 0, true},
                          {"no", GMessageBox::No, 0, false},
                          {"escape", 0, GKey::Escape, false},
                          {"return", 0, GKey::Return, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        saveQuest(QStringLiteral("quest01"), {0}, {101});
        saveQuest(QStringLiteral("quest02"), {1}, {101});
        ContinueWindow window;
        window.open();
        ASSERT_EQ(window.entries.size(), 2);
        // Each entry carries its own remove button; this one belongs to quest01.
        click(centre(window.entries[0]->removeButton));
        GMessageBox *box = messageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textLabel()->text(), QStringLiteral("are you sure want to remove quest from 'quest01'?"));
        if (c.key) {
            key(c.key);
        } else {
            // Clicks the button whose code is the case's answer, through the router at its centre.
            for (int b = 0; b < box->buttonCount(); ++b)
                if (box->buttonCode(b) == c.answer)
                    click(centre(box->button(b)));
        }
        eventLoopTurn();
        // A removal takes the whole quest folder; the other quest is untouched either way.
        EXPECT_EQ(QFileInfo::exists(QStringLiteral("replays/quest01")), !c.removed);
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral("replays/quest02/quest.sav")));
        // The list is rebuilt at once and the window stays open.
        EXPECT_EQ(window.entries.size(), c.removed ? 1 : 2);
        EXPECT_TRUE(window.isVisible());
        // The next case saves both quests again into an empty folder.
        QDir(QStringLiteral("replays")).removeRecursively();
    }
}

TEST_F(WindowsTest, NewQuestChoicesCycle)
{
    NewQuestWindow window;
    window.open(NewQuestWindow::QuestMode);
    EXPECT_TRUE(window.nameEdit->hasFocus());
    QStringList hints;
    // Each click moves the player count on, from 1 to 2, 3, 4 and back to 1, and the hint line
    // follows it.
    for (int i = 0; i < 4; ++i) {
        click(centre(window.playersButton));
        hints << window.playersButton->text() + ":" + window.hintLine->text();
    }
    EXPECT_EQ(hints, QStringList({"2:multiplayer for 2 players", "3:multiplayer for 3 players",
                                  "4:multiplayer for 4 players", "1:singleplayer"}));
    // Without the hard level there are two difficulties, with it three. open() resets the choice:
    // the hard pass starts from dif0 although the first pass ended on dif1.
    for (bool hard : {false, true}) {
        g_useHard = hard;
        window.open(NewQuestWindow::QuestMode);
        QStringList levels;
        for (int i = 0; i < 3; ++i) {
            click(centre(window.difficultyButton));
            levels << window.difficultyButton->text();
        }
        EXPECT_EQ(levels, hard ? QStringList({"dif1", "dif2", "dif0"}) : QStringList({"dif1", "dif0", "dif1"}));
    }
    // An empty name asks for one and goes nowhere.
    window.nameEdit->setText(QString());
    click(centre(window.okButton));
    ASSERT_NE(messageBox(), nullptr);
    EXPECT_EQ(messageBox()->textLabel()->text(), QStringLiteral("fill your name before proceed"));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(WindowsTest, ReturnInTheNewQuestWindowIsOkWhereverTheFocusIs)
{
    // After a click on a choice the focus is on that button: Return still
    // goes on with the quest (as from the name), never closing the window
    // with the choices lost.
    struct Case {
        const char *name;
        int playersClicks;
        bool difficultyClicked;
    };
    const Case cases[] = {{"from the name", 0, false}, {"after the difficulty", 0, true},
                          {"after the players", 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty set-up, since the two-player case fills it.
        g_gameSetup = GameSetup();
        NewQuestWindow window;
        window.open(NewQuestWindow::QuestMode);
        window.nameEdit->setText(QStringLiteral("Ann"));
        for (int i = 0; i < c.playersClicks; ++i)
            click(centre(window.playersButton));
        if (c.difficultyClicked)
            click(centre(window.difficultyButton));
        // The name keeps the focus only when nothing was clicked.
        EXPECT_EQ(window.nameEdit->hasFocus(), c.playersClicks == 0 && !c.difficultyClicked);
        key(GKey::Return);
        eventLoopTurn();
        EXPECT_TRUE(window.isHidden());
        if (c.playersClicks > 0) {
            // Two players: the set-up is made for them at once.
            EXPECT_EQ(g_gameSetup.playerCount(), 2);
        } else {
            // One player: Return opens the person dialog, and a clicked difficulty is kept.
            ASSERT_NE(window.singleWindow, nullptr);
            EXPECT_TRUE(window.singleWindow->isVisible());
            EXPECT_EQ(window.difficulty, c.difficultyClicked ? 1 : 0);
            // Closed so that the next case starts without it.
            window.singleWindow->close();
        }
    }
}

TEST_F(WindowsTest, RemovingAQuestFromALongListKeepsThePlaceInTheList)
{
    // Twenty-two quests, named quest01 to quest22, more than the list shows at once.
    for (int n = 1; n <= 22; ++n)
        saveQuest(QStringLiteral("quest%1").arg(n, 2, 10, QLatin1Char('0')), {0}, {101});
    ContinueWindow window;
    window.open();
    ASSERT_EQ(window.entries.size(), 22);
    // Scrolled down to quest14 at the top of the list.
    window.view->scrollTo(0, 13 * ContinueWindow::EntryStep);
    const int scrolled = window.view->contentsY();
    ASSERT_GT(scrolled, 0);
    // The screen point of quest14's remove button, which quest15's button must take after the
    // removal.
    const QPoint place = centre(window.entries[13]->removeButton);
    click(place);
    GMessageBox *box = messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), QStringLiteral("are you sure want to remove quest from 'quest14'?"));
    for (int b = 0; b < box->buttonCount(); ++b)
        if (box->buttonCode(b) == GMessageBox::Yes)
            click(centre(box->button(b)));
    eventLoopTurn();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("replays/quest14")));
    ASSERT_EQ(window.entries.size(), 21);
    // The rebuilt list keeps its scroll position.
    EXPECT_EQ(window.view->contentsY(), scrolled);
    // The next quest has moved up into the removed one's place.
    EXPECT_EQ(window.entries[13]->folder, QStringLiteral("quest15"));
    EXPECT_EQ(centre(window.entries[13]->removeButton), place);
    // Opened again, the list starts at its first quest.
    window.close();
    window.open();
    EXPECT_EQ(window.view->contentsY(), 0);
}

TEST_F(WindowsTest, EscapeOnTheQuestPageGoesBackToTheMainMenu)
{
    saveQuest(QStringLiteral("quest01"), {0}, {101});
    // Pages made on the heap like the application's own; the main menu is where Escape must lead.
    auto *menu = new MainWindow;
    auto *quests = new QuestWindow;
    ASSERT_TRUE(g_gameSetup.loadQuest(QStringLiteral("quest01")));
    for (const bool afterEpisodeClick : {false, true}) {
        SCOPED_TRACE(afterEpisodeClick);
        showPage(QuestPage);
        ASSERT_EQ(currentPage(), quests);
        // The second pass clicks an episode first, and Escape must still reach the page.
        if (afterEpisodeClick)
            click(centre(quests->episodeButtons[0]));
        EXPECT_TRUE(key(GKey::Escape));
        EXPECT_EQ(currentPage(), menu);
    }
}

TEST_F(WindowsTest, PersonDialogShowsTheFifthPersonOnlyWhenEarned)
{
    NewQuestWindow owner;
    for (bool jady : {false, true}) {
        g_useJady = jady;
        SingleWindow single(&owner);
        single.open();
        // The fifth person widens the dialog from 1900 to 2300, centred on x = 2000, so x is 1050
        // or 850.
        EXPECT_EQ(single.width(), jady ? 2300 : 1900);
        EXPECT_EQ(single.x(), 2000 - single.width() / 2);
        EXPECT_EQ(single.personButtons[4]->isVisible(), jady);
        // The third person's button keeps its distance from the right edge: x is 1001 or 1401.
        EXPECT_EQ(single.personButtons[2]->x(), single.width() - 899);
    }
}

// --- credits ---------------------------------------------------------------------------

TEST(Credits, ProgrammerRoleByDateAndLanguage)
{
    // The earlier date keeps the role passed in; the later ones give a fixed text whatever the
    // role, the context matching in either case, and a Cyrillic context gives that text in
    // Russian.
    EXPECT_EQ(CreditsWindow::programmerRole(QDate(2005, 7, 1), "Credits", "Programmer"), QStringLiteral("Programmer"));
    EXPECT_EQ(CreditsWindow::programmerRole(QDate(2005, 7, 2), "Credits", "Programmer"),
              QStringLiteral("author and programmer"));
    EXPECT_EQ(CreditsWindow::programmerRole(QDate(2005, 7, 2), "credits", "x"), QStringLiteral("author and programmer"));
    EXPECT_EQ(CreditsWindow::programmerRole(QDate(2024, 1, 1), QString::fromUtf8("Титры"), "x"),
              QString::fromUtf8("автор и программист"));
}

TEST_F(WindowsTest, CreditsGoBackOnAPressOrEscape)
{
    auto *menu = new MainWindow;
    showPage(menu);
    menu->creditsSlot();
    ASSERT_EQ(currentPage(), page(CreditsPage));
    // A click anywhere on the credits leaves them.
    click(QPoint(2000, 1000));
    EXPECT_EQ(currentPage(), menu);
    menu->creditsSlot();
    EXPECT_TRUE(key(GKey::Escape));
    EXPECT_EQ(currentPage(), menu);
}

// --- the loading page -----------------------------------------------------------------

TEST_F(WindowsTest, LoadingPageSkipsPressToPlayInReplaysAndItsMenuButtonEndsTheGame)
{
    // This test starts a real game, so it opens the archive and writes the test map's script
    // itself, which its fixture does not do.
    ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
    testsupport::writeFile(QStringLiteral("maps/test.scr"), "slot onStart\n{\nPlace(Trooper(1), 26, 34)\n}\n");
    auto *client = new Client;
    client->effectsAllowed = false;
    auto *menu = new MainWindow;
    showPage(menu);
    LoadingWindow *loading = LoadingWindow::instance();
    EXPECT_EQ(LoadingWindow::instance(), loading); // one page

    // In a replay, ready goes straight to the game without a press to play.
    client->mode = Client::ReplayMode;
    loading->setReady();
    EXPECT_EQ(currentPage(), client);

    // Shown before any game runs, the page reads loading and hides both the menu button and the
    // cursor.
    showPage(loading);
    EXPECT_EQ(loading->playButton->text(), QStringLiteral("loading"));
    EXPECT_TRUE(loading->menuButton->isHidden());
    EXPECT_FALSE(app->cursorVisible);
    // A one-player local game on the test map, episode 0.
    g_gameSetup.clear();
    g_gameSetup.addPlayer(1)->person = 0;
    g_gameName = QStringLiteral("test");
    g_episode = 0;
    client->startLocalGame();
    ASSERT_TRUE(client->running);
    // Ready with a local game running asks for the press and shows the cursor.
    loading->setReady();
    EXPECT_EQ(loading->playButton->text(), QStringLiteral("press to play"));
    EXPECT_TRUE(app->cursorVisible);
    // The menu button stops the game and returns to the main menu.
    click(centre(loading->menuButton));
    EXPECT_FALSE(client->running);
    EXPECT_EQ(currentPage(), menu);
    // Cleans up what only this test set up, which the fixture's tear-down does not.
    g_gameName.clear();
    delete client;
    closeAllPaks();
}

// --- options -----------------------------------------------------------------------------

class OptionsTest : public WindowsTest {
protected:
    void SetUp() override
    {
        // Each options test starts on the main menu with known blood, effects and auto-switch
        // settings and with the default key bindings.
        WindowsTest::SetUp();
        menu = new MainWindow;
        showPage(menu);
        g_bloodLevel = 5;
        g_effectsLevel = 5;
        g_weaponAutoSwitch = true;
        menuApp.bindDefaultKeys();
    }
    MainWindow *menu = nullptr;
};

TEST_F(OptionsTest, OpeningTheOptionsKeepsEverySetting)
{
    // The latency is read from and written to the client.
    auto *client = new Client; // the latency's owner
    client->latency = 55;
    menuApp.music = 0.3333f;
    g_bloodLevel = 3;
    menu->optionsSlot();
    OptionsWidget *o = menu->options;
    EXPECT_EQ(menu->sidePanel->visibleWidget(), o);
    for (GLabel *logo : {menu->gameLogo, menu->publisherLogo, menu->developerLogo})
        EXPECT_EQ(logo->color.r, 0.4f);
    EXPECT_EQ(client->latency, 55);
    EXPECT_EQ(o->latencyLabel->text(), QStringLiteral("55 ms"));
    EXPECT_FLOAT_EQ(menuApp.music, 0.3333f);
    // Shown as a percentage with one decimal: 0.3333 gives 33.3%.
    EXPECT_EQ(o->musicLabel->text(), QStringLiteral("33.3%"));
    EXPECT_EQ(o->bloodLabel->text(), QStringLiteral("level  3"));
    // Reopening refreshes and keeps the panel raised.
    menu->optionsSlot();
    EXPECT_EQ(menu->sidePanel->visibleWidget(), o);
    EXPECT_EQ(client->latency, 55);
    // Moving a slider writes it.
    o->latencySlider->setValue(8);
    EXPECT_EQ(client->latency, 80);
    EXPECT_EQ(o->latencyLabel->text(), QStringLiteral("80 ms"));
    delete client;
}

TEST_F(OptionsTest, LabelsAndButtonsFollowTheirSettings)
{
    menu->optionsSlot();
    OptionsWidget *o = menu->options;
    o->bloodSlider->setValue(0);
    EXPECT_EQ(g_bloodLevel, 0);
    // Level 0 reads disabled; the other levels read as level and the number.
    EXPECT_EQ(o->bloodLabel->text(), QStringLiteral(" disabled"));
    o->bloodSlider->setValue(3);
    EXPECT_EQ(o->bloodLabel->text(), QStringLiteral("level  3"));
    o->effectSlider->setValue(1);
    EXPECT_EQ(g_effectsLevel, 1);

    // The movie setting cycles 0, 1, 2 and back to 0, read as no, yes and once.
    menuApp.movie = 0;
    o->refresh();
    QStringList movie{o->movieButton->text()};
    for (int i = 0; i < 3; ++i) {
        o->movieSlot();
        movie << o->movieButton->text() + QString::number(menuApp.movie);
    }
    EXPECT_EQ(movie, QStringList({"no", "yes1", "once2", "no0"}));

    o->autoSwitchSlot();
    EXPECT_FALSE(g_weaponAutoSwitch);
    EXPECT_EQ(o->autoSwitchButton->text(), QStringLiteral("no"));
    o->customMusicSlot();
    EXPECT_TRUE(menuApp.custom);
    EXPECT_EQ(o->customMusicButton->text(), QStringLiteral("yes"));

    // The volume sliders run in thousandths: 250 gives 0.25, shown as 25.0%.
    o->musicSlider->setValue(250);
    EXPECT_FLOAT_EQ(menuApp.music, 0.25f);
    EXPECT_EQ(o->musicLabel->text(), QStringLiteral("25.0%"));
    o->sfxSlider->setValue(500);
    EXPECT_FLOAT_EQ(effectsVolume(), 0.5f);
    // The application's volume signal moves the slider without writing back.
    menuApp.setMasterVolume(0.75f);
    EXPECT_EQ(o->volumeSlider->value(), 750);
    EXPECT_EQ(o->volumeLabel->text(), QStringLiteral("75.0%"));

    // Pages.
    o->controlsSlot();
    EXPECT_TRUE(o->pageButtons[OptionsWidget::ControlsPageId]->isOn);
    EXPECT_FALSE(o->pageButtons[OptionsWidget::GamePageId]->isOn);
    EXPECT_EQ(o->stack->visibleWidget(), o->stack->widget(OptionsWidget::ControlsPageId));
    // An empty mode box applies nothing.
    o->resolutionBox->clear();
    const int mode = app->modeIndex;
    o->applyResolution();
    EXPECT_EQ(app->modeIndex, mode);
}

TEST_F(OptionsTest, KeyBindingThroughTheRows)
{
    menu->optionsSlot();
    OptionsWidget *o = menu->options;
    o->controlsSlot();
    // Every row is built, keyed by its command.
    ASSERT_EQ(o->rows.size(), OptionsWidget::RowCount);
    KeyBindRow *forward = o->rows.value("+moveForward");
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(forward->keyName, QStringLiteral("w"));

    // Click the row without moving the mouse afterwards: the opening click
    // binds nothing, and the next key goes to the dialog.
    moveTo(centre(forward));
    EXPECT_TRUE(forward->isKeyboardGrabber());
    press();
    KeyBindWindow *dialog = KeyBindWindow::existing();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(forward->isKeyboardGrabber());
    // The release of the opening click must not be taken as the binding.
    release();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(forward->keyName, QStringLiteral("w"));
    // A key release binds: X replaces w on the forward row and in the application's bindings.
    QKeyEvent x(QEvent::KeyRelease, 'X', Qt::NoModifier, QStringLiteral("x"));
    router.key(&x);
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(forward->keyName, QStringLiteral("x"));
    EXPECT_EQ(menuApp.press.value('X'), QStringLiteral("+moveForward"));
    EXPECT_FALSE(menuApp.press.contains('W'));

    // Right button and wheel.
    KeyBindRow *fire = o->rows.value("+attack");
    KeyBindRow *grenade = o->rows.value("grenade");
    // Fire gets the right button, which grenade had held, so a bound key leaves its old row.
    click(centre(fire));
    ASSERT_TRUE(dialog->isVisible());
    moveTo(centre(dialog));
    press(Qt::RightButton);
    release(Qt::RightButton);
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(fire->keyName, QStringLiteral("mouse2"));
    EXPECT_EQ(grenade->keyName, QString()); // moved away from it
    KeyBindRow *pause = o->rows.value("pause");
    // Scrolled down to reach the pause row.
    o->bindView->scrollTo(0, 2000);
    click(centre(pause));
    ASSERT_TRUE(dialog->isVisible());
    // A wheel step up binds wheelUp and takes it from the next-weapon row.
    router.wheel(centre(dialog), 120);
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(pause->keyName, QStringLiteral("wheelUp"));
    EXPECT_EQ(o->rows.value("nextWeapon")->keyName, QString());

    // Delete on a hovered row unbinds its key.
    o->bindView->scrollTo(0, 0);
    // Leaving the row and coming back hovers it again after the scroll.
    moveTo(0, 0);
    moveTo(centre(forward));
    EXPECT_TRUE(key(GKey::Delete));
    EXPECT_EQ(forward->keyName, QString());
    // The unbind is sent to the application as a console line.
    EXPECT_TRUE(menuApp.lines.contains(QStringLiteral("unbind x")));

    // Every binding dropped: every row empties; the defaults come back.
    menuApp.execCommand(QStringLiteral("unbindAll"));
    for (KeyBindRow *row : qAsConst(o->rows))
        EXPECT_EQ(row->keyName, QString()) << row->command.toStdString();
    click(centre(o->defaultsButton));
    EXPECT_EQ(forward->keyName, QStringLiteral("w"));
    EXPECT_EQ(o->rows.value("weapon 4")->keyName, QStringLiteral("4"));
    EXPECT_EQ(o->rows.value("prevWeapon")->keyName, QStringLiteral("wheelDown"));
}

} // namespace
