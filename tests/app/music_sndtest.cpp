// The application's music on OpenAL's null output: the menu music after the
// intro, the volume applied at once, the controller's cues, and game music
// from the player's own files.

#include "engine/pak.h"
#include "engine/sound.h"
#include "game/gamesetup.h"
#include "tests/app/app_fixture.h"
#include "tests/engine/sound_fixture.h"
#include "tests/support/test_support.h"
#include "world/clocks.h"

using apptest::AppHarness;

namespace {

class Music : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("music.pak"))));
        sound = std::make_unique<SoundSystem>();
        h = std::make_unique<AppHarness>();
    }
    void TearDown() override
    {
        h.reset();
        sound.reset();
        closeAllPaks();
    }
    App &app() { return *h->app; }

    std::unique_ptr<SoundSystem> sound;
    std::unique_ptr<AppHarness> h;
};

TEST_F(Music, MenuMusicFadesInAfterTheIntroAndFollowsItsVolume)
{
    app().movieSlot(0);
    ASSERT_TRUE(app().music.isValid());
    EXPECT_TRUE(app().music.isFading());
    EXPECT_FLOAT_EQ(app().music.volume(), 0.1f);
    h->run(QStringLiteral("s_music 0.5"));
    EXPECT_FLOAT_EQ(app().music.volume(), 0.5f);

    emit app().client->musicCue(Client::StopMusic, 1000);
    EXPECT_TRUE(app().music.isFading());
    // A game plays one of the numbered tracks of "music.pak"...
    EXPECT_GE(g_appSettings.musicTrackCount, 2);
    emit app().client->musicCue(Client::GameMusic, 2000);
    ASSERT_TRUE(app().music.isValid());
    EXPECT_TRUE(app().music.isFading());
    // ...and without numbered tracks or own files it has no music.
    g_appSettings.musicTrackCount = 0;
    emit app().client->musicCue(Client::GameMusic, 2000);
    EXPECT_TRUE(app().music.isNull());
    emit app().client->musicCue(Client::MenuMusic, 2000);
    EXPECT_TRUE(app().music.isValid());
}

TEST_F(Music, GameMusicPlaysThePlayersOwnFiles)
{
    testsupport::writeFile(QStringLiteral("music/mine.ogg"), soundfixture::encodeTone(2, 44100));
    app().countMusic();
    h->run(QStringLiteral("s_customMusic 1"));
    emit app().client->musicCue(Client::GameMusic, 2000);
    ASSERT_TRUE(app().music.isValid());
    EXPECT_TRUE(app().music.isFading());
}

// A player's own music recorded at 48,000 Hz plays at its own speed and
// pitch, not slowed down to the game's 44,100 Hz.
TEST_F(Music, OwnMusicAtAnotherRateKeepsItsPitch)
{
    testsupport::writeFile(QStringLiteral("music/mine.ogg"), soundfixture::encodeTone(2, 96000, false, 48000));
    app().countMusic();
    h->run(QStringLiteral("s_customMusic 1"));
    emit app().client->musicCue(Client::GameMusic, 0);
    ASSERT_TRUE(app().music.isValid());
    ASSERT_EQ(app().music.streamState(), Sound::Playing);
    const ALuint slot = app().music.slotBuffer(0).id();
    ASSERT_NE(slot, 0u);
    ALint frequency = 0;
    alGetBufferi(slot, AL_FREQUENCY, &frequency);
    EXPECT_EQ(frequency, 48000);
}

// A broken file among the player's own music is told on the console; the
// game goes on without music.
TEST_F(Music, AMusicFileThatDoesNotPlayIsTold)
{
    testsupport::writeFile(QStringLiteral("music/broken.ogg"), QByteArray("OggS, but not really a sound"));
    app().countMusic();
    h->run(QStringLiteral("s_customMusic 1"));
    emit app().client->musicCue(Client::GameMusic, 2000);
    EXPECT_TRUE(app().music.isNull());
    EXPECT_TRUE(h->printed(QStringLiteral("   cannot load music/broken.ogg")));
}

// Starting a game stops the menu music; a map that does not load sends the
// player back to a menu that must not stay silent.
TEST_F(Music, TheMenuMusicReturnsWhenTheMapDoesNotLoad)
{
    app().movieSlot(0);
    ASSERT_TRUE(app().music.isValid());
    app().client->effectsAllowed = true;
    g_gameSetup = GameSetup();
    g_gameSetup.addPlayer(1)->name = QStringLiteral("alpha");
    g_episode = 0;
    g_gameName = QStringLiteral("nowhere");
    app().client->startLocalGame();
    EXPECT_FALSE(app().client->running);
    g_effectsOn = false;
    g_gameName.clear();
    ASSERT_TRUE(app().music.isValid());
    EXPECT_EQ(app().music.streamState(), Sound::Playing);
    EXPECT_TRUE(app().music.isFading());
}

} // namespace
