// The statistics page: which ways on it offers by mode, mission kind and
// result, where "menu" leads, the player rows copied when shown, saving a
// survival replay under a name, and the end of the campaign.

#include "engine/widgets/textview.h"
#include "tests/windows/windows_fixture.h"
#include "windows/moviewindow.h"
#include "windows/questwindows.h"
#include "windows/replaywidget.h"
#include "windows/statswindow.h"
#include "world/map.h"
#include "world/trooper.h"

#include <QDate>
#include <QFile>

using namespace windowstest;

namespace {

class StatsTest : public WindowsTest {
protected:
    StatsWindow *showStats()
    {
        // The signal creates the statistics page, so the page lookup only finds it after the emit.
        // EXPECT is used rather than ASSERT because gtest's fatal assertions cannot be used in a
        // function that returns a value.
        emit client->statisticsRequested();
        auto *stats = qobject_cast<StatsWindow *>(page(StatsPage));
        EXPECT_NE(stats, nullptr);
        showPage(StatsPage);
        return stats;
    }
    // The campaign's last mission won: "continue" on its statistics plays
    // the outro, which a key ends.
    StatsWindow *lastMissionWonAndOutroSeen()
    {
        g_episode = 7;
        g_missionNumber = 6;
        client->endRequest = Client::EndWon;
        client->nextMission = -1;
        StatsWindow *stats = showStats();
        clickOn(stats->continueButton());
        MovieWindow *movie = stats->movieWindow();
        EXPECT_NE(movie, nullptr);
        // Without a movie window the helper returns early, leaving the failure to the check above
        // instead of dereferencing null.
        if (!movie)
            return stats;
        EXPECT_TRUE(movie->isPlaying());
        EXPECT_EQ(movie->movieName(), QStringLiteral("outro"));
        // Any key ends the outro, and Space is the one used here.
        key(Qt::Key_Space, QStringLiteral(" "));
        EXPECT_FALSE(movie->isPlaying());
        return stats;
    }
    // A local survival game on the test map, ended in defeat.
    StatsWindow *survivalLost()
    {
        clienttest::makeSetup(1);
        client->startLocalGame();
        // Five steps of 25 clock units each, so the game has run and recorded frames before its
        // end is asked for.
        for (int i = 0; i < 5; ++i) {
            clock.advance(25);
            client->singleplayerStep();
        }
        // Only the end is requested: the game is still running when the statistics show.
        client->endRequest = Client::EndLost;
        return showStats();
    }
};

TEST_F(StatsTest, ButtonsFollowModeMissionKindAndResult)
{
    struct Case {
        const char *name;
        int mode;
        int episode;
        bool won;
        bool replay, further;
        const char *furtherText;
        // The hints: what a button does, or why it is off.
        const char *replayHint, *furtherHint;
    };
    // The table shows the rules. Replay is off only after a network quest is won and after a
    // replay. In survival (episode 0) "continue" becomes "save replay", except after a replay. A
    // quest can be continued only when won.
    const Case cases[] = {
        {"local quest won", Client::LocalMode, 1, true, true, true, "continue", "replay mission", "continue quest"},
        {"local quest lost", Client::LocalMode, 1, false, true, false, "continue", "replay mission",
         "win the mission first"},
        {"local survival", Client::LocalMode, 0, false, true, true, "save replay", "replay mission",
         "save game replay to file"},
        {"network quest won", Client::NetworkMode, 2, true, false, true, "continue", "the mission is won",
         "continue quest"},
        {"network quest lost", Client::NetworkMode, 2, false, true, false, "continue", "replay mission",
         "win the mission first"},
        {"network survival", Client::NetworkMode, 0, false, true, true, "save replay", "replay mission",
         "save game replay to file"},
        {"replay of a quest", Client::ReplayMode, 1, true, false, false, "continue", "not after a replay",
         "not after a replay"},
        {"replay of survival", Client::ReplayMode, 0, false, false, false, "continue", "not after a replay",
         "not after a replay"},
    };
    for (const Case &c : cases) {
        client->mode = c.mode;
        g_episode = c.episode;
        g_missionNumber = 2;
        client->endRequest = c.won ? Client::EndWon : Client::EndLost;
        // Going through the main page makes each case show the statistics page again, so it is
        // rebuilt from the case's state.
        showPage(MainPage);
        StatsWindow *stats = showStats();
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(stats->replayButton()->isEnabled(), c.replay) << c.name;
        EXPECT_EQ(stats->continueButton()->isEnabled(), c.further) << c.name;
        EXPECT_EQ(stats->continueButton()->text(), QLatin1String(c.furtherText)) << c.name;
        EXPECT_EQ(stats->resultLabel()->text(), c.won ? QStringLiteral("victory") : QStringLiteral("defeat")) << c.name;
        if (c.episode) {
            // The mission is always 2, so its label is "e<episode>m2name".
            EXPECT_EQ(stats->episodeLabel()->text(), QStringLiteral("e%1name").arg(c.episode)) << c.name;
            EXPECT_EQ(stats->missionLabel()->text(), QStringLiteral("e%1m2name").arg(c.episode)) << c.name;
        } else {
            EXPECT_EQ(stats->episodeLabel()->text(), QStringLiteral("survival")) << c.name;
            EXPECT_EQ(stats->missionLabel()->text(), QString()) << c.name;
        }
        // The hints say what a button does, and of a button that is off, why.
        moveTo(stats->replayButton()->globalRect().center());
        EXPECT_EQ(stats->hintLabel()->text(), QLatin1String(c.replayHint)) << c.name;
        moveTo(stats->continueButton()->globalRect().center());
        EXPECT_EQ(stats->hintLabel()->text(), QLatin1String(c.furtherHint)) << c.name;
        // Away from both buttons the hint is empty.
        moveTo(10, 10);
        EXPECT_EQ(stats->hintLabel()->text(), QString()) << c.name;
    }
}

TEST_F(StatsTest, MenuLeadsToTheQuestPageOnlyAfterALocalQuest)
{
    struct Case {
        const char *name;
        int mode;
        int episode;
        PageWidget *StatsTest::*target;
    };
    const Case cases[] = {
        {"local quest", Client::LocalMode, 1, nullptr},
        {"local survival", Client::LocalMode, 0, nullptr},
        {"network quest", Client::NetworkMode, 3, nullptr},
        {"network survival", Client::NetworkMode, 0, nullptr},
        {"replay", Client::ReplayMode, 1, nullptr},
    };
    for (const Case &c : cases) {
        // A prepared server per case, so the test can see that leaving by "menu" stops it
        // listening.
        auto *server = new Server;
        clienttest::makeSetup(2);
        ASSERT_TRUE(server->prepare(g_gameSetup, c.episode, 1, 0));
        client->mode = c.mode;
        g_episode = c.episode;
        StatsWindow *stats = showStats();
        clickOn(stats->menuButton());
        // Only a local game with a nonzero episode leads to the quest page; network games,
        // survival and replays lead to the main menu.
        const bool toQuests = c.mode == Client::LocalMode && c.episode != 0;
        EXPECT_EQ(currentPage(), toQuests ? static_cast<PageWidget *>(questPage) : mainPage) << c.name;
        // Leaving by "menu" also resets the client's mode to NoMode.
        EXPECT_EQ(client->mode, Client::NoMode) << c.name;
        EXPECT_FALSE(server->isListening()) << c.name;
        delete server;
    }
}

TEST_F(StatsTest, RowsAreCopiedWhenThePageIsShownAndMissingSeatsAreSafe)
{
    StatsWindow *stats = survivalLost();
    Trooper *t = trooperById(int32_t(g_players.entry(1)->unit));
    ASSERT_NE(t, nullptr);
    // The fractions are there to show truncation: 123.9 becomes 123, 50.5 becomes 50, and 7.2
    // becomes 7.
    t->experience = 123.9f;
    t->kills = 4;
    t->damageDealt = 50.5f;
    t->damageTaken = 7.2f;
    // A client with no seat, and a seat with no person.
    PlayerEntry *seatless = g_players.add(3);
    seatless->name = QStringLiteral("watcher");
    PlayerEntry *noPerson = g_players.add(4);
    noPerson->name = QStringLiteral("late");
    noPerson->setupKey = 2;
    g_gameSetup.addPlayer(2)->person = -1;
    // Showing the main page and then the statistics page makes the page copy the rows again, now
    // with the changed trooper and the two new players.
    showPage(MainPage);
    showPage(StatsPage);

    GListBox *list = stats->statsList();
    // Three rows: alpha, watcher and late. A player with no seat or no person still gets a row,
    // with person -1.
    ASSERT_EQ(list->count(), 3);
    const auto *row = static_cast<StatsListItem *>(list->item(0));
    EXPECT_EQ(row->values().name, QStringLiteral("alpha"));
    EXPECT_EQ(row->values().experience, 123);
    EXPECT_EQ(row->values().frags, 4);
    EXPECT_EQ(row->values().dealt, 50);
    EXPECT_EQ(row->values().taken, 7);
    EXPECT_EQ(row->values().time, g_gameTime);
    const auto *watcher = static_cast<StatsListItem *>(list->item(1));
    EXPECT_EQ(watcher->values().name, QStringLiteral("watcher"));
    EXPECT_EQ(watcher->values().person, -1);
    EXPECT_EQ(static_cast<StatsListItem *>(list->item(2))->values().person, -1);

    // The world goes on changing (or goes away): the rows stay as shown.
    t->kills = 9;
    // Even after the game is stopped, the row keeps the value it copied.
    client->stopGame(-1);
    EXPECT_EQ(row->values().frags, 4);
}

TEST_F(StatsTest, SurvivalReplayIsSavedUnderAChosenName)
{
    StatsWindow *stats = survivalLost();
    clickOn(stats->continueButton());
    SaveReplayWindow *save = stats->saveWindow();
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isVisible());
    const QString preset = save->nameEdit()->text();
    // The proposed name is the player's name, today's date and a further part after the last dash,
    // which is not checked.
    EXPECT_TRUE(preset.startsWith(QStringLiteral("alpha-") + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")) +
                                  QLatin1Char('-')))
        << preset.toStdString();
    // The whole name is selected and focused, so the first key typed replaces it.
    EXPECT_EQ(save->nameEdit()->selectedText(), preset);
    EXPECT_TRUE(save->nameEdit()->hasFocus());
    EXPECT_EQ(save->geometry(), QRect(1200, 1150, 1600, 700));

    const auto typeName = [&](const QString &name) {
        save->nameEdit()->setText(name);
        save->nameEdit()->setFocus();
    };
    // Names that are no plain file name are refused, and the dialog stays.
    for (const char *bad : {"last", "../x", "a/b", ""}) {
        typeName(QLatin1String(bad));
        key(GKey::Return);
        EXPECT_EQ(messageText(), QStringLiteral("cannot save to file %1.zvr").arg(QLatin1String(bad))) << bad;
        closeBoxes();
        EXPECT_TRUE(save->isVisible()) << bad;
        EXPECT_TRUE(stats->continueButton()->isEnabled()) << bad;
    }
    // The refused "../x" wrote nothing outside "replays".
    EXPECT_FALSE(QFile::exists(QStringLiteral("x.zvr")));

    // Return in the name saves and closes; "save replay" is done.
    typeName(QStringLiteral("mine"));
    key(GKey::Return);
    EXPECT_TRUE(QFile::exists(QStringLiteral("replays/mine.zvr")));
    EXPECT_TRUE(save->isHidden());
    // Once saved, "save replay" is off, and its hint tells why.
    EXPECT_FALSE(stats->continueButton()->isEnabled());
    moveTo(stats->continueButton()->globalRect().center());
    EXPECT_EQ(stats->hintLabel()->text(), QStringLiteral("replay saved"));
}

TEST_F(StatsTest, OverwritingAsksAndReturnAnywhereSaves)
{
    StatsWindow *stats = survivalLost();
    struct Case {
        const char *name;
        int action; // button code, or 0 for Escape
        bool written;
    };
    const Case cases[] = {{"no", GMessageBox::No, false}, {"Escape", 0, false}, {"yes", GMessageBox::Yes, true}};
    for (const Case &c : cases) {
        // Each case sets up again: the button is enabled, "old.zvr" holds "old", and the dialog is
        // opened with that name.
        stats->continueButton()->setEnabled(true);
        testsupport::writeFile(QStringLiteral("replays/old.zvr"), "old");
        clickOn(stats->continueButton());
        SaveReplayWindow *save = stats->saveWindow();
        save->nameEdit()->setText(QStringLiteral("old"));
        clickOn(save->saveButton());
        ASSERT_EQ(messageText(), QStringLiteral("file old.zvr exists, owerwrite?")) << c.name;
        if (c.action)
            answer(c.action);
        else
            key(GKey::Escape);
        const QByteArray kept = testsupport::readFile(QStringLiteral("replays/old.zvr"));
        EXPECT_EQ(kept != QByteArray("old"), c.written) << c.name;
        // The game still records (its end was only asked for): the copy is
        // of the recording so far.
        if (c.written) {
            // The saved file equals the recording in progress.
            EXPECT_EQ(kept, testsupport::readFile(recordingPath())) << c.name;
        }
        EXPECT_EQ(save->isHidden(), c.written) << c.name;
        EXPECT_EQ(stats->continueButton()->isEnabled(), !c.written) << c.name;
        // A refusal leaves the dialog open, so it is cancelled to make every case end with the
        // dialog hidden.
        if (!c.written)
            clickOn(save->cancelButton());
        EXPECT_TRUE(save->isHidden()) << c.name;
    }
    // Cancelling keeps "save replay"; Return with the focus off the name
    // saves as the button does, and never closes without saving.
    stats->continueButton()->setEnabled(true);
    clickOn(stats->continueButton());
    clickOn(stats->saveWindow()->cancelButton());
    EXPECT_TRUE(stats->continueButton()->isEnabled());
    clickOn(stats->continueButton());
    stats->saveWindow()->nameEdit()->setText(QStringLiteral("fresh"));
    // With the focus on the dialog rather than the name, Return still saves.
    stats->saveWindow()->setFocus();
    key(GKey::Return);
    EXPECT_TRUE(QFile::exists(QStringLiteral("replays/fresh.zvr")));
    EXPECT_FALSE(stats->continueButton()->isEnabled());
}

TEST_F(StatsTest, ContinueInANetworkQuestAsksForTheNextMission)
{
    client->mode = Client::NetworkMode;
    g_episode = 3;
    g_missionNumber = 2;
    client->endRequest = Client::EndWon;
    client->nextMission = 4;
    StatsWindow *stats = showStats();
    // A won network quest asks for the mission the client reports: nextMission 4 sets mission 4 of
    // episode 3, giving "e3m4".
    clickOn(stats->continueButton());
    EXPECT_EQ(g_episode, 3);
    EXPECT_EQ(g_missionNumber, 4);
    EXPECT_EQ(g_gameName, QStringLiteral("e3m4"));
    // Asking once turns "continue" off. It is enabled by hand for the second request.
    EXPECT_FALSE(stats->continueButton()->isEnabled());

    client->nextMission = 0; // the episode's end: the next one's first mission
    stats->continueButton()->setEnabled(true);
    clickOn(stats->continueButton());
    // nextMission 0 moves on to the next episode's first mission: episode 3 becomes 4, giving
    // "e4m1".
    EXPECT_EQ(g_episode, 4);
    EXPECT_EQ(g_missionNumber, 1);
    EXPECT_EQ(g_gameName, QStringLiteral("e4m1"));
}

TEST_F(StatsTest, TheCampaignsEndPlaysTheOutroAndUnlocks)
{
    struct Case {
        uint32_t difficulty;
        bool hard, jady;
        const char *notes;
    };
    // Winning the campaign on difficulty 1 unlocks hard and on difficulty 2 unlocks jady;
    // difficulty 0 unlocks neither. Each difficulty shows its own notes.
    const Case cases[] = {{0, false, false, "notes eazy"}, {1, true, false, "notes medium"}, {2, false, true, "notes hard"}};
    for (const Case &c : cases) {
        // Both flags are cleared on every pass, so each case shows only its own unlock.
        g_useHard = false;
        g_useJady = false;
        g_gameSetup.difficulty = c.difficulty;
        client->mode = Client::LocalMode;
        StatsWindow *stats = nullptr;
        ASSERT_NO_FATAL_FAILURE(stats = lastMissionWonAndOutroSeen());
        EXPECT_EQ(g_useHard, c.hard) << c.difficulty;
        EXPECT_EQ(g_useJady, c.jady) << c.difficulty;
        EXPECT_EQ(currentPage(), mainPage);
        ASSERT_NE(stats->endWindow(), nullptr);
        EXPECT_TRUE(stats->endWindow()->isVisible());
        EXPECT_EQ(stats->endWindow()->textView()->text(), QLatin1String(c.notes));
        // Return closes the notes window.
        key(GKey::Return);
        EXPECT_TRUE(stats->endWindow()->isHidden());

        // The next new quest offers what was unlocked.
        NewQuestWindow quest;
        quest.open(NewQuestWindow::QuestMode);
        quest.difSlot();
        quest.difSlot();
        // Two presses of the difficulty button reach 2 only when hard is unlocked, and come back
        // to 0 otherwise.
        EXPECT_EQ(quest.difficulty, c.hard ? 2 : 0) << c.difficulty;
        SingleWindow single(&quest);
        single.open();
        // The fifth person button is shown only once jady is unlocked.
        EXPECT_EQ(single.personButtons[4]->isVisible(), c.jady) << c.difficulty;
        quest.close();
        single.close();
    }
}

// The campaign's last mission won: after the outro the game is over, not
// left loaded behind the main menu, and the menu has its music again.
TEST_F(StatsTest, AfterTheOutroTheGameIsOverAndTheMenuMusicPlays)
{
    clienttest::makeSetup(1);
    client->startLocalGame();
    ASSERT_TRUE(client->running);
    int menuMusic = 0;
    // Counts only menu-music cues, so the check below sees exactly one after the outro.
    QObject::connect(client, &Client::musicCue, [&menuMusic](int cue, int) { menuMusic += cue == Client::MenuMusic; });
    ASSERT_NO_FATAL_FAILURE(lastMissionWonAndOutroSeen());
    EXPECT_EQ(currentPage(), mainPage);
    EXPECT_FALSE(client->running);
    EXPECT_FALSE(g_map.loaded());
    EXPECT_EQ(menuMusic, 1);
    // Closes the notes window that the end of the campaign opened.
    key(GKey::Return);
}

TEST_F(StatsTest, ReplayInALocalGameStartsTheMissionAgain)
{
    StatsWindow *stats = survivalLost();
    const int frames = client->frameCount;
    // The survival game has run frames, so a count back at 0 below proves that the game was
    // restarted.
    ASSERT_GT(frames, 0);
    clickOn(stats->replayButton());
    EXPECT_TRUE(client->running);
    EXPECT_EQ(client->mode, Client::LocalMode);
    // Replay starts the mission from its first frame, with no end requested.
    EXPECT_EQ(client->frameCount, 0);
    EXPECT_EQ(client->endRequest, Client::NoEnd);
    client->stopGame(-1);
}

} // namespace
