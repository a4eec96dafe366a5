/*
 * Builds a headless world by resetting the global object table, map records, clocks and both
 * random states, then steps it tick by tick and reports the shared world digest. The destructor
 * clears the same globals, so two live harnesses would share one world.
 */
#include "world/harness.h"

#include "world/body.h"
#include "world/clocks.h"
#include "world/digest.h"
#include "world/effectrandom.h"
#include "world/map.h"
#include "world/random.h"
#include "world/worldobject.h"

WorldHarness::WorldHarness(int32_t width, int32_t height, uint32_t seed)
{
    clearObjectTable();
    Map::resetRecords();
    g_map.allocate(width, height);
    g_effectsOn = false;
    g_stampGround = false;
    resetGameClocks();
    g_randomState = seed;
    seedEffectRandom(seed);
}

WorldHarness::~WorldHarness()
{
    clearObjectTable();
    g_map.unload();
}

void WorldHarness::tick()
{
    runWorldTick();
    ++m_ticks;
}

void WorldHarness::run(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        tick();
}

uint64_t WorldHarness::digest() const
{
    return worldDigest();
}

QString WorldHarness::dump() const
{
    return worldDigestText();
}
