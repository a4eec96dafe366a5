/*
 * Defines the shared game-state globals and the player table's slot operations. Every table method
 * accepts only slots 1..15, so slot 0 stays empty. add replaces any entry already in its slot, and
 * count and nth walk the slots in ascending order.
 */
#include "game/clientstate.h"

PlayerTable g_players;
QString g_gameName;
int32_t g_episode = 0;
int32_t g_missionNumber = 0;
int32_t g_waitCounter = 0;
bool g_chatCommandsOn = false;

const float g_replaySpeeds[ReplaySpeedCount] = {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 16.0f};
// Index 1 picks 1.0, normal speed, from g_replaySpeeds.
int32_t g_replaySpeed = 1;
bool g_skipPauses = true;
bool g_runAtOnce = false;
bool g_drawTimedRun = false;
bool g_stopReplay = false;

PlayerEntry *PlayerTable::entry(uint32_t slot) const
{
    if (slot < 1 || slot >= uint32_t(Size))
        return nullptr;
    return m_entries[slot].get();
}

PlayerEntry *PlayerTable::add(uint32_t slot)
{
    if (slot < 1 || slot >= uint32_t(Size))
        return nullptr;
    m_entries[slot] = std::make_unique<PlayerEntry>(slot);
    return m_entries[slot].get();
}

void PlayerTable::remove(uint32_t slot)
{
    if (slot >= 1 && slot < uint32_t(Size))
        m_entries[slot].reset();
}

void PlayerTable::clear()
{
    for (auto &e : m_entries)
        e.reset();
}

int PlayerTable::count() const
{
    int n = 0;
    for (uint32_t s = 1; s < uint32_t(Size); ++s)
        n += m_entries[s] ? 1 : 0;
    return n;
}

PlayerEntry *PlayerTable::nth(int n) const
{
    if (n < 1)
        return nullptr;
    for (uint32_t s = 1; s < uint32_t(Size); ++s) {
        // Only occupied slots decrement n: with slots 3 and 7 filled, nth(2) returns slot 7's
        // entry.
        if (m_entries[s] && --n == 0)
            return m_entries[s].get();
    }
    return nullptr;
}
