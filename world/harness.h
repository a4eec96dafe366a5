#pragma once
// A headless world for tests and benchmarks: a bare map of the given size, an
// empty object table, the clocks at 0, effects off and no window. tick() runs
// the game's world tick (runWorldTick) with no mission.

#include "world/tick.h"

#include <QString>
#include <cstdint>

class WorldHarness {
public:
    WorldHarness(int32_t width, int32_t height, uint32_t seed);
    ~WorldHarness();
    WorldHarness(const WorldHarness &) = delete;
    WorldHarness &operator=(const WorldHarness &) = delete;

    void tick();
    void run(int32_t ticks);

    uint64_t digest() const;
    QString dump() const;

    int32_t ticks() const { return m_ticks; }

private:
    int32_t m_ticks = 0;
};
