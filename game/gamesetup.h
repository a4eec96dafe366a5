#pragma once
// The quest set-up: the quest's name, difficulty and shared-experience option,
// and its players, each carrying one MissionRecord per campaign mission (the
// soldier's state taken into that mission). One global set-up describes the
// running game; the server keeps a copy; the quest windows build temporary
// ones. A quest lives in "replays/<name>/" with its save file "quest.sav".
//
// The mission record and player block serialisers here are the only ones:
// the quest save, the replay header and the server hello all use them.

#include "engine/color.h"

#include <QString>
#include <array>
#include <cstdint>
#include <map>

class ByteReader;
class ByteWriter;

struct MissionRecord {
    static constexpr int PerkSlots = 50;    // size of the perk level table
    static constexpr int MaxPerkLevel = 5;  // the highest level any perk has
    static constexpr int WeaponSlots = 10;  // index = weapon slot; 1..4 are used
    static constexpr int MaxWeaponSlot = 4;

    uint8_t available = 0;      // 1 when the player has reached this mission
    uint32_t experience = 0;    // whole experience points carried in
    uint32_t currentWeapon = 0; // selected weapon slot, 1..4 (0 before the first mission)
    std::array<uint32_t, PerkSlots> perks{};
    std::array<uint32_t, WeaponSlots> weapons{}; // 1 when the slot is filled
    std::array<int32_t, WeaponSlots> ammo{};     // rounds per slot, -1 = unlimited
    uint8_t secondGun = 0;      // a second gun of weapon slot 1
    uint32_t grenades = 0;

    bool operator==(const MissionRecord &o) const;
    bool operator!=(const MissionRecord &o) const { return !(*this == o); }
};

// The three byte layouts of a mission record.
enum class RecordLayout {
    Save,   // quest save, 294 bytes: available, experience, weapon, perks, weapons, ammo, second gun, grenades
    Replay, // replay header, 293 bytes: the save layout without "available"
    Hello,  // server hello, 296 bytes: experience, weapon, perks, weapons, ammo, second gun, 3 pad, grenades
};

// A colour field: r, g, b, a as four floats.
void writeColor(ByteWriter &out, const GColor &c);
// False on a short read or a component that is not finite; c is then untouched.
bool readColor(ByteReader &in, GColor &c);

int missionRecordSize(RecordLayout layout);
void writeMissionRecord(ByteWriter &out, const MissionRecord &record, RecordLayout layout);
// Reads the fields the layout carries into record (others stay as they are).
// False on a short read or a value out of range (perk level above 5, weapon
// flag or flag byte other than 0/1, selected weapon slot above 4); record is
// then left untouched.
bool readMissionRecord(ByteReader &in, MissionRecord &record, RecordLayout layout);

struct SetupPlayer {
    static constexpr int NameSize = 64; // name field in every file and message

    // A new player: no name, no person, default colour and a record for every
    // mission, all zero except the slot-1 ammunition, which is unlimited.
    SetupPlayer();

    MissionRecord *mission(int key);
    const MissionRecord *mission(int key) const;

    // Equal as stored: the colours' null marks are not compared (a file
    // holds only the four components).
    bool operator==(const SetupPlayer &o) const;
    bool operator!=(const SetupPlayer &o) const { return !(*this == o); }

    QString name;
    int32_t person = -1;              // 0..4, -1 = none chosen yet
    GColor colour;
    std::map<int, MissionRecord> missions; // key episode * 100 + mission
};

class GameSetup {
public:
    static constexpr uint32_t VersionA = 1; // program version written into saves and replays
    static constexpr uint32_t VersionB = 0;
    static constexpr int EpisodeCount = 7;
    static constexpr int MissionsPerEpisode = 12;
    static constexpr int PersonCount = 5;
    static constexpr int DifficultyCount = 3;
    static constexpr int MaxPlayers = 15; // one per network slot
    static constexpr int HeaderSize = 31;
    static constexpr int PlayerBlockSize = SetupPlayer::NameSize + 4 + 16 + 84 * 294; // 24780

    static int missionKey(int episode, int mission) { return episode * 100 + mission; }

    GameSetup() = default;

    // Empty name, no players (difficulty and option stay).
    void clear();
    // A new player under number, replacing an old one.
    SetupPlayer *addPlayer(int number);
    SetupPlayer *player(int number);
    const SetupPlayer *player(int number) const;
    int playerCount() const { return int(players.size()); }

    // "replays/<name>/quest.sav", written to a temporary file and renamed.
    // False (with a reason in error) for an empty or unsafe name or a failed
    // write; the old file then stays as it was.
    bool saveQuest(QString *error = nullptr) const;
    // Reads "replays/<name>/quest.sav". On any fault (missing, cut or longer
    // file, other magic or version, a value out of range) returns false with a
    // reason and leaves this set-up untouched.
    bool loadQuest(const QString &name, QString *error = nullptr);

    // The save file's bytes: 31 + 24780 x players.
    QByteArray toSaveBytes() const;
    // Parses save bytes into out (name untouched); false with a reason.
    static bool fromSaveBytes(const QByteArray &bytes, GameSetup &out, QString *error = nullptr);

    static QString questFilePath(const QString &name);

    bool operator==(const GameSetup &o) const;
    bool operator!=(const GameSetup &o) const { return !(*this == o); }

    QString name;            // quest folder under "replays", empty outside quests
    uint32_t difficulty = 0; // 0..2
    uint8_t sharedExp = 0;
    std::map<int, SetupPlayer> players; // player number 1..n
};

// A name typed by a player that becomes part of a path (quest folder, replay
// file): not empty, no separators, not "." or "..", and not "last" (the
// recording in progress).
bool isSafeSaveName(const QString &name);

// Player block of a replay header: name (64 bytes), person, colour (16
// bytes) and, when missionKey is not 0, that mission's record in the replay
// layout (84 or 377 bytes).
void writeReplayPlayer(ByteWriter &out, const SetupPlayer &player, int missionKey);
// The name must hold its NUL, the person lie in 0..4 (every replay player
// gets a soldier), the colour be finite and the record valid. False on a
// fault; player is then untouched.
bool readReplayPlayer(ByteReader &in, SetupPlayer &player, int missionKey);

// Player block of the server hello, always 380 bytes: name (64), colour (16),
// person, then for missionKey not 0 that mission's record in the hello layout
// (zeros otherwise).
void writeHelloPlayer(ByteWriter &out, const SetupPlayer &player, int missionKey);
// Reads name, colour and person (-1..4: a lobby seat may have no person yet)
// and, for missionKey not 0, the record flagged available. False on a fault;
// player is then untouched.
bool readHelloPlayer(ByteReader &in, SetupPlayer &player, int missionKey);

// The set-up of the running game.
extern GameSetup g_gameSetup;
