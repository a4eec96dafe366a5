// Weapon sounds: the limit per sound buffer, the 100 ms wall-clock throttle
// of the Wave, Flamethrower and Lighting, and silence with effects off.

#include "engine/clock.h"
#include "engine/pak.h"
#include "engine/sound.h"
#include "tests/support/test_support.h"
#include "world/clocks.h"
#include "world/damage.h"
#include "world/gunfx.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test needs the pak and a real sound device. Effects are switched on because playback is
// silent with them off.
class GunSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openPak(testsupport::runFile("pak0.pak")));
        system = std::make_unique<SoundSystem>();
        ASSERT_TRUE(system->hasDevice());
        g_effectsOn = true;
    }
    void TearDown() override
    {
        g_effectsOn = false;
        // Dropped so a volume lambda set by one test cannot reach the next.
        g_effectsVolumeSource = nullptr;
        system.reset();
        closeAllPaks();
    }

    std::unique_ptr<SoundSystem> system;
};

} // namespace

// Five requests with a limit of 3 leave three sounds using the buffer.
TEST_F(GunSoundTest, ALimitCountsTheSoundsOfOneBuffer)
{
    const SoundBuffer shot("sound/test/mono.ogg");
    const SoundBuffer other("sound/test/stereo.ogg");
    ASSERT_FALSE(shot.isEmpty());
    for (int i = 0; i < 5; ++i)
        playWeaponSound(shot, 0.6f, 3);
    EXPECT_EQ(system->countUsing(shot), 3);
    // Another buffer has its own count; no limit plays every time.
    for (int i = 0; i < 4; ++i)
        playWeaponSound(other, 0.6f);
    EXPECT_EQ(system->countUsing(other), 4);
}

// The played volume is the effects volume times the factor: 0.5 * 0.4 = 0.2.
TEST_F(GunSoundTest, PlaysAtTheEffectsVolumeTimesTheFactor)
{
    const SoundBuffer shot("sound/test/mono.ogg");
    g_effectsVolumeSource = [] { return 0.5f; };
    playWeaponSound(shot, 0.4f);
    const Sound s = system->findUsing(shot);
    ASSERT_FALSE(s.isNull());
    EXPECT_FLOAT_EQ(s.volume(), 0.2f);
}

TEST_F(GunSoundTest, NothingPlaysWithEffectsOff)
{
    const SoundBuffer shot("sound/test/mono.ogg");
    g_effectsOn = false;
    playWeaponSound(shot, 1.0f);
    playThrottledSound(shot, 1.0f);
    EXPECT_EQ(system->countUsing(shot), 0);
}

// The clock starts at 10000. A second call at the same instant is dropped, and so is one exactly
// 100 ms later. Only at 101 ms after the first start does a second sound begin.
TEST_F(GunSoundTest, ThrottledSoundsStartAtMostOncePer100Ms)
{
    ManualClock clock(10000);
    const SoundBuffer wave("sound/test/mono.ogg");
    playThrottledSound(wave, 0.6f);
    playThrottledSound(wave, 0.6f);
    EXPECT_EQ(system->countUsing(wave), 1);
    clock.advance(100);
    playThrottledSound(wave, 0.6f);
    EXPECT_EQ(system->countUsing(wave), 1);
    clock.advance(1);
    playThrottledSound(wave, 0.6f);
    EXPECT_EQ(system->countUsing(wave), 2);
}

// Trace: one starts at 10000. two at 10050 is dropped, since one started 50 ms ago. two at 10101
// plays, 101 ms after one. one at 10161 is dropped, since the later start, two's, was only 60 ms
// ago, so one's count stays 1.
TEST_F(GunSoundTest, TheFlamethrowerThrottlesOnTheLaterOfItsTwoVariants)
{
    ManualClock clock(10000);
    const SoundBuffer one("sound/test/mono.ogg");
    const SoundBuffer two("sound/test/stereo.ogg");
    playThrottledSound(one, 0.4f, &two);
    clock.advance(50);
    playThrottledSound(two, 0.4f, &one);
    EXPECT_EQ(system->countUsing(two), 0);
    clock.advance(51);
    playThrottledSound(two, 0.4f, &one);
    EXPECT_EQ(system->countUsing(two), 1);
    clock.advance(60);
    playThrottledSound(one, 0.4f, &two);
    EXPECT_EQ(system->countUsing(one), 1);
}

// The world sounds made at full volume (explosions and the shield's push,
// deaths, breaking boxes) follow the effects volume too: full at its default,
// silent when the player turns the effects down to nothing.
TEST_F(GunSoundTest, AreaHitSoundsFollowTheEffectsVolume)
{
    const SoundBuffer boom("sound/test/mono.ogg");
    ASSERT_FALSE(boom.isEmpty());
    // Static, so the captureless lambda can read it and each case can change it in place.
    static float effects = 0.6f;
    g_effectsVolumeSource = [] { return effects; };
    const struct {
        float effects;
        float gain;
    } cases[] = {{0.6f, 1.0f}, {0.3f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const auto &c : cases) {
        effects = c.effects;
        // Every argument but the sound buffer is zero. Only the sound's gain is under test.
        applyAreaHit(0, 0, 0.0f, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0.0f, boom);
        const Sound s = system->findUsing(boom);
        ASSERT_FALSE(s.isNull()) << c.effects;
        EXPECT_FLOAT_EQ(s.volume(), c.gain) << c.effects;
    }
}
