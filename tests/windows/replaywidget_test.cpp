// The replay browser: the lists of both modes over a small "replays" tree,
// folders entered and left without ever leaving "replays", quests of no and
// of many players, and the error boxes of replays that cannot be played.

#include "engine/bytes.h"
#include "tests/windows/windows_fixture.h"
#include "windows/replaywidget.h"
#include "world/game.h"

using namespace windowstest;

namespace {

// A replay browser on the fixture's screen, shown at 1400, 200, over the "replays" folder that
// each test fills with its own files.
class ReplayWidgetTest : public WindowsTest {
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        widget = new ReplayWidget(screen);
        widget->move(1400, 200);
        widget->show();
    }

    // Saves a quest with players named p1, p2 and so on. Their persons cycle through 0 to 4: six
    // players get 0, 1, 2, 3, 4, 0. The tests later read the save back as
    // "replays/<name>/quest.sav".
    static void quest(const QString &name, int players, uint32_t difficulty)
    {
        GameSetup g;
        g.name = name;
        g.difficulty = difficulty;
        for (int i = 1; i <= players; ++i) {
            SetupPlayer *p = g.addPlayer(i);
            p->name = QStringLiteral("p%1").arg(i);
            p->person = (i - 1) % 5;
        }
        ASSERT_TRUE(g.saveQuest());
    }

    // Double-clicks the list line with that text.
    void open(const QString &line)
    {
        GListBox *list = widget->list();
        for (GListBoxItem *it = list->firstItem(); it; it = it->next()) {
            if (it->text() != line)
                continue;
            // Without scrolling the line into view first, the computed point could fall outside
            // the viewport and hit nothing.
            list->ensureItemVisible(it);
            // The same viewport mapping as for perk lines, with the point 50 units below the
            // line's top.
            moveTo(list->viewport()->mapToGlobal(QPoint(200, list->itemTop(it) - list->contentsY() + 50)));
            // A press and release, then the double-click event and its release: the order in which
            // a real double click arrives.
            press();
            release();
            doubleClick();
            release();
            return;
        }
        // ADD_FAILURE rather than an assertion, so a missing line fails the step and the remaining
        // steps still run and report.
        ADD_FAILURE() << "no line " << line.toStdString();
    }

    ReplayWidget *widget = nullptr;
};

TEST_F(ReplayWidgetTest, ListsFollowTheModesAndFolders)
{
    for (const char *file : {"replays/last.zvr", "replays/a.zvr", "replays/sub/b.zvr", "replays/sub/deeper/c.zvr",
                             "replays/quest01/e1m1.zvr", "replays/quest01/e1m2.zvr", "replays/notes.txt"})
        testsupport::writeFile(QLatin1String(file), "x");
    quest(QStringLiteral("quest01"), 1, 1);
    quest(QStringLiteral("quest02"), 0, 0);
    quest(QStringLiteral("quest03"), 6, 2);
    // A folder whose quest save does not load (damaged, or written by
    // another version of the game) is no quest: it is browsed as a plain
    // folder, so the replays in it can still be played.
    testsupport::writeFile(QStringLiteral("replays/broken/quest.sav"), "not a save");
    testsupport::writeFile(QStringLiteral("replays/broken/e1m1.zvr"), "x");
    // A valid quest save with one byte of its version changed, so the save exists but does not
    // load.
    quest(QStringLiteral("older"), 1, 0);
    QByteArray older = testsupport::readFile(QStringLiteral("replays/older/quest.sav"));
    older[14] = char(older[14] + 1); // the first version word
    testsupport::writeFile(QStringLiteral("replays/older/quest.sav"), older);
    testsupport::writeFile(QStringLiteral("replays/older/e1m2.zvr"), "x");

    struct Step {
        const char *name;
        std::function<void()> action;
        QStringList lines;
        const char *folder;
    };
    // The steps run in order, and each one starts where the previous one left the browser. Quest
    // lines read as the first player's name and the difficulty, with "Unnamed yet" for a quest of
    // no players. In "other" mode the folders of quests that load (quest01 to quest03) are hidden,
    // while "broken" and "older" are shown as plain folders.
    const std::vector<Step> steps = {
        {"quests at first", [&] { widget->rescan(); }, {"p1 - dif1", "Unnamed yet - dif0", "p1 - dif2"}, "replays"},
        {"a chosen quest", [&] { open(QStringLiteral("p1 - dif1")); }, {"1.1 - e1m1name", "1.2 - e1m2name"}, "replays"},
        {"a quest of no replays",
         [&] {
             clickOn(widget->questsButton());
             open(QStringLiteral("p1 - dif2"));
         },
         {},
         "replays"},
        {"other: the root",
         [&] { clickOn(widget->otherButton()); },
         {"[ broken ]", "[ older ]", "[ sub ]", "a", "last"},
         "replays"},
        {"a quest whose save does not load", [&] { open(QStringLiteral("[ broken ]")); }, {"[ .. ]", "e1m1"},
         "replays/broken"},
        {"and out again", [&] { open(QStringLiteral("[ .. ]")); }, {"[ broken ]", "[ older ]", "[ sub ]", "a", "last"},
         "replays"},
        {"a quest of another version", [&] { open(QStringLiteral("[ older ]")); }, {"[ .. ]", "e1m2"},
         "replays/older"},
        {"out of it", [&] { open(QStringLiteral("[ .. ]")); }, {"[ broken ]", "[ older ]", "[ sub ]", "a", "last"},
         "replays"},
        {"a sub-folder", [&] { open(QStringLiteral("[ sub ]")); }, {"[ .. ]", "[ deeper ]", "b"}, "replays/sub"},
        {"deeper", [&] { open(QStringLiteral("[ deeper ]")); }, {"[ .. ]", "c"}, "replays/sub/deeper"},
        {"up", [&] { open(QStringLiteral("[ .. ]")); }, {"[ .. ]", "[ deeper ]", "b"}, "replays/sub"},
        {"back to the root",
         [&] { open(QStringLiteral("[ .. ]")); },
         {"[ broken ]", "[ older ]", "[ sub ]", "a", "last"},
         "replays"},
        {"in again, and the mode button", [&] {
             open(QStringLiteral("[ sub ]"));
             clickOn(widget->otherButton());
         },
         {"[ broken ]", "[ older ]", "[ sub ]", "a", "last"},
         "replays"},
    };
    // The folder is checked along with the lines, to show that "[ .. ]" never climbs above
    // "replays".
    for (const Step &s : steps) {
        s.action();
        EXPECT_EQ(widget->lines(), s.lines) << s.name;
        EXPECT_EQ(widget->currentFolder(), QLatin1String(s.folder)) << s.name;
    }
    // The two mode buttons are exclusive: after the last click on "other", the quests button is
    // off.
    EXPECT_FALSE(widget->questsButton()->isOn);
    EXPECT_TRUE(widget->otherButton()->isOn);
}

TEST_F(ReplayWidgetTest, QuestLinesHoldAtMostFourPersons)
{
    quest(QStringLiteral("quest01"), 0, 0);
    quest(QStringLiteral("quest02"), 2, 0);
    quest(QStringLiteral("quest07"), 6, 0);
    widget->rescan();
    GListBox *list = widget->list();
    // The three quest folders are the only lines, in the order of their names.
    ASSERT_EQ(list->count(), 3);
    struct Case {
        const char *tag;
        int players;
        std::array<int32_t, 4> persons;
    };
    // Persons come from the first four players only, and the empty places are -1: six players give
    // 0, 1, 2, 3. The tag is the folder name after "quest".
    const Case cases[] = {{"01", 0, {{-1, -1, -1, -1}}}, {"02", 2, {{0, 1, -1, -1}}}, {"07", 6, {{0, 1, 2, 3}}}};
    for (int i = 0; i < 3; ++i) {
        const auto *item = static_cast<ReplayListItem *>(list->item(i));
        EXPECT_EQ(item->tag, QLatin1String(cases[i].tag));
        EXPECT_EQ(item->players, cases[i].players);
        EXPECT_EQ(item->persons, cases[i].persons);
        EXPECT_TRUE(item->folder);
    }
}

TEST_F(ReplayWidgetTest, ReplaysThatCannotPlayShowTheirError)
{
    ReplayHeader h;
    h.gameName = QStringLiteral("nomap");
    // makeSetup fills g_gameSetup first, so the header carries a setup of one player.
    clienttest::makeSetup(1);
    h.setup = g_gameSetup;
    const QByteArray good = encodeReplayHeader(h);
    QByteArray otherVersion = good;
    {
        ByteWriter w;
        w.u32(2);
        w.u32(5);
        // The two words replace the eight bytes at offset 16, and the error shows them as version
        // 2.05.
        otherVersion.replace(16, 8, w.data());
    }
    testsupport::writeFile(QStringLiteral("replays/junk.zvr"), "hello, world: no replay here at all");
    testsupport::writeFile(QStringLiteral("replays/old.zvr"), otherVersion);
    // Only the first 100 bytes of a good header, so the file is cut off partway.
    testsupport::writeFile(QStringLiteral("replays/cut.zvr"), good.left(100));
    testsupport::writeFile(QStringLiteral("replays/nomap.zvr"), good);

    clickOn(widget->otherButton());
    struct Case {
        const char *line;
        const char *box;
    };
    const Case cases[] = {{"junk", "error: not a replay"},
                          {"old", "error: incorrect replay version 2.05"},
                          {"cut", "error: replay corrupted"},
                          {"nomap", "error: replay map not loaded"}};
    for (const Case &c : cases) {
        open(QLatin1String(c.line));
        EXPECT_EQ(messageText(), QLatin1String(c.box)) << c.line;
        // None of these files starts a game; each one only opens its error box.
        EXPECT_FALSE(client->running) << c.line;
        // The box is closed before the next case, so that case's messageText reads its own box.
        closeBoxes();
    }
}

TEST_F(ReplayWidgetTest, DoubleClickPlaysWithTheToggles)
{
    // A recorded game of 100 frames, saved as "game" in the root, where "other" mode lists it.
    clienttest::playScriptedGame(*client, clock, 100);
    ASSERT_TRUE(client->saveReplay(QStringLiteral("game")));
    clickOn(widget->otherButton());
    // Defaults: the benchmark is off and skipping pauses is on.
    EXPECT_FALSE(widget->benchmarkButton()->isOn);
    EXPECT_TRUE(widget->skipPausesButton()->isOn);
    clickOn(widget->skipPausesButton());
    EXPECT_FALSE(widget->skipPausesButton()->isOn);
    open(QStringLiteral("game"));
    EXPECT_EQ(messageBox(), nullptr);
    EXPECT_TRUE(client->running);
    EXPECT_EQ(client->mode, Client::ReplayMode);
    // The toggles are copied into the globals when the replay starts: skip pauses off gives
    // g_skipPauses false.
    EXPECT_FALSE(g_skipPauses);
    EXPECT_FALSE(g_runAtOnce);
    client->stopNetwork();
    // Starting the replay hid the menu page, so it is shown again before the next double click.
    screen->show(); // the menu page the browser lies on comes back

    // The benchmark runs it at once.
    clickOn(widget->benchmarkButton());
    open(QStringLiteral("game"));
    // With the benchmark on, all 100 recorded frames run and are timed within the double click,
    // and the game has already stopped by the time it returns.
    EXPECT_EQ(client->lastTimedRun().frames, 100);
    EXPECT_FALSE(client->running);
}

} // namespace
