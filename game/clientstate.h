#pragma once
// The state of the running game that the controller shares with the rest of
// the game layer: the player table (one entry per occupied player slot), the
// game's name, episode and mission, the pause wait counter, the chat-command
// switch and the replay playback settings.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

// The runtime entry of one player slot.
struct PlayerEntry {
    explicit PlayerEntry(uint32_t slot = 0) : slot(slot) {}

    uint32_t slot = 0;     // 1..15
    QString name;
    uint32_t setupKey = 0; // the player's number in g_gameSetup (the lobby seat; 0 = none)
    uint8_t local = 0;     // the player runs on the server's machine
    uint8_t ready = 0;     // the lobby's ready flag; during a game the unpause vote
    int32_t latency = 0;   // the server's mean round trip for this player, ms
    uint32_t unit = 0;     // object id of the player's soldier (0 = none)
};

// The 16 player slots (slot 0 is never used); owns its entries.
class PlayerTable {
public:
    static constexpr int Size = 16;

    // The entry of a slot, null for an empty slot or one outside 1..15.
    PlayerEntry *entry(uint32_t slot) const;
    // A new entry for slot 1..15 (replacing an old one); null outside.
    PlayerEntry *add(uint32_t slot);
    void remove(uint32_t slot);
    void clear();
    // Occupied slots.
    int count() const;
    // The entry of the n-th occupied slot (n from 1), counting slots 1..15.
    PlayerEntry *nth(int n) const;

private:
    std::array<std::unique_ptr<PlayerEntry>, Size> m_entries;
};

extern PlayerTable g_players;

// "e<episode>m<mission>", "survival" or a custom map name: the map a game
// loads and the name recorded in its replay.
extern QString g_gameName;
// The quest mission of the running game; episode 0 outside quest missions.
extern int32_t g_episode;
extern int32_t g_missionNumber;
// Ms until a paused game resumes (0: no resume pending).
extern int32_t g_waitCounter;
// Ms of game ticks before a multiplayer game resumes after the last vote.
constexpr int32_t MultiplayerResumeMs = 400;
// The chat command words work (set at every game start: exactly one player).
extern bool g_chatCommandsOn;

// Replay playback: the speed index 0..7 into g_replaySpeeds (1 at every
// playback start), whether paused stretches are skipped, the timed-run
// switches and the stop request of a timed run.
constexpr int ReplaySpeedCount = 8;
extern const float g_replaySpeeds[ReplaySpeedCount];
extern int32_t g_replaySpeed;
extern bool g_skipPauses;
extern bool g_runAtOnce;
extern bool g_drawTimedRun;
extern bool g_stopReplay;
