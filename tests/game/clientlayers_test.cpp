// The world's layers as the controller installs them around a game: the
// effect pool, the map's resource loaders with the persons in play and the
// weapon sounds' volume with effects on; none of it with effects off (a
// replay run at once, the benchmark); the script bridge for the whole run.

#include "tests/game/client_fixture.h"

#include "engine/widgets/resources.h"
#include "missions/scriptbridge.h"
#include "script/scriptengine.h"
#include "world/effect.h"
#include "world/gunfx.h"
#include "world/map.h"
#include "world/resources.h"
#include "world/trooper.h"
#include "world/worldfx.h"

#include <array>

using clienttest::ClientFixture;
using clienttest::makeSetup;

namespace {

using Persons = std::array<uint8_t, PersonFamilyCount>;

Persons personsInPlay()
{
    Persons p{};
    p.fill(0);
    if (g_resourceHooks.personsInPlay)
        g_resourceHooks.personsInPlay(p.data());
    return p;
}

bool presentationInstalled()
{
    return g_effectMaker && g_worldFx && g_trooperFx && g_mapHooks.loadResources && g_mapHooks.buildStampTextures
           && g_mapHooks.releaseStampTextures && g_mapHooks.buildLightSprites && g_mapHooks.releaseLightSprites
           && g_resourceHooks.personsInPlay && g_effectsVolumeSource;
}

bool presentationRemoved()
{
    return !g_effectMaker && !g_worldFx && !g_trooperFx && !g_mapHooks.loadResources && !g_mapHooks.buildStampTextures
           && !g_mapHooks.releaseStampTextures && !g_mapHooks.buildLightSprites && !g_mapHooks.releaseLightSprites
           && !g_resourceHooks.personsInPlay && !g_effectsVolumeSource;
}

class ClientLayers : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        client->effectsAllowed = true;
    }
    void TearDown() override
    {
        ClientFixture::TearDown();
        g_effectsOn = false;
        setEffectsVolume(0.6f);
    }
};

TEST_F(ClientLayers, TheScriptBridgeIsTheScriptWorldWhileTheControllerLives)
{
    EXPECT_EQ(g_scriptEngine.world(), &g_scriptBridge);
    client.reset();
    EXPECT_EQ(g_scriptEngine.world(), nullptr);
}

TEST_F(ClientLayers, EffectsOnInstallsThePicturesAndSoundsForThePersonsInPlay)
{
    struct Case {
        const char *name;
        std::vector<int> persons; // of set-up players 1..n
        bool network;
        Persons expected;
    };
    const Case cases[] = {
        {"a local game of the third person", {2}, false, {0, 0, 1, 0, 0}},
        {"a network game of three", {4, 1, 4}, true, {0, 1, 0, 0, 1}},
        {"a seat without a person chosen", {-1, 3}, true, {0, 0, 0, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeSetup(int(c.persons.size()));
        for (size_t i = 0; i < c.persons.size(); ++i)
            g_gameSetup.player(int(i + 1))->person = c.persons[i];
        if (c.network) {
            for (int i = 1; i <= int(c.persons.size()); ++i)
                g_players.add(uint32_t(i))->setupKey = uint32_t(i);
            client->ownSlot = 1;
            ASSERT_TRUE(client->startNetworkGame(7, 25));
        } else {
            client->startLocalGame();
        }
        ASSERT_TRUE(client->running);
        EXPECT_TRUE(g_effectsOn);
        EXPECT_TRUE(presentationInstalled());
        EXPECT_EQ(personsInPlay(), c.expected);
        // No GL context: the map loaded without reading a picture.
        EXPECT_EQ(g_resourceReads.files, 0);
        client->stopNetwork();
        EXPECT_FALSE(client->running);
    }
}

TEST_F(ClientLayers, WeaponSoundsPlayAtTheSettingsEffectsVolume)
{
    startLocal();
    setEffectsVolume(0.25f);
    EXPECT_FLOAT_EQ(weaponEffectsVolume(), 0.25f);
    setEffectsVolume(1.0f);
    EXPECT_FLOAT_EQ(weaponEffectsVolume(), 1.0f);
}

TEST_F(ClientLayers, AReplayRunAtOnceWithoutDrawingHasNoPicturesSoundsOrEffects)
{
    // A drawn game first installs everything; its recording is the replay.
    makeSetup(1);
    client->startLocalGame();
    ASSERT_TRUE(client->running);
    ASSERT_TRUE(presentationInstalled());
    for (int i = 0; i < 20; ++i) {
        clock.advance(25);
        client->singleplayerStep();
    }
    client->stopGame(-1);

    setEffectsVolume(0.3f);
    ASSERT_TRUE(client->playReplay(lastReplayPath(), true, false, true)) << client->replayError();
    EXPECT_EQ(client->lastTimedRun().frames, 20);
    EXPECT_FALSE(g_effectsOn);
    EXPECT_TRUE(presentationRemoved());
    EXPECT_FLOAT_EQ(weaponEffectsVolume(), 0.6f); // the world's own default
    EXPECT_EQ(g_resourceReads.files, 0);
    EXPECT_EQ(g_effectList.count, 0);
    double cells[3] = {30, 30, 2};
    EXPECT_EQ(createEffect(24, 3, cells), 0);

    // And a drawn game after it installs them again.
    makeSetup(1);
    client->startLocalGame();
    EXPECT_TRUE(presentationInstalled());
}

TEST_F(ClientLayers, TheControllerTakesItsLayersOutWhenItGoes)
{
    startLocal();
    ASSERT_TRUE(presentationInstalled());
    client.reset();
    EXPECT_TRUE(presentationRemoved());
}

} // namespace
