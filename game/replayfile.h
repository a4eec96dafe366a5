#pragma once
// Replay files: a gzip stream holding a header with everything that rebuilds
// the start of a game (random state, tick period, set-up, players) and then
// one frame per tick with the commands that tick ran. Every game that is not
// itself a replay is recorded into "replays/last.zvr"; saving a replay copies
// that file under a name the player chose (or into the quest's folder).
//
// Header (little-endian, no padding): 16 bytes "zorvamet replay" and a NUL;
// u32 version A, u32 version B, u32 random state, u32 tick period, u32
// difficulty, u8 shared experience, u32 episode, u32 mission, 128 bytes game
// name, u32 player count n, then n player blocks (see writeReplayPlayer).
// Frame: u8 command count, then per command a u16 (slot in bits 0-3, kind in
// bits 4-8, payload length in bits 9-15) and the payload. The file ends after
// the last frame.

#include "game/gamecommand.h"
#include "game/gamesetup.h"

#include <QString>
#include <array>
#include <cstdint>

class ByteWriter;

enum ReplayError {
    ReplayNoError = 0,
    ReplayNotReplay = 1,
    ReplayBadVersion = 2,
    ReplayCorrupted = 3,
};

// "no error", "not a replay", "incorrect replay version", "replay corrupted"
// (untranslated; the windows translate them).
const char *replayErrorText(int code);

struct ReplayHeader {
    static constexpr uint32_t TickPeriod = 25; // the only period a replay may carry
    static constexpr int GameNameSize = 128;
    static constexpr int FixedSize = 177;      // everything before the player blocks

    uint32_t randomState = 0;
    uint32_t period = TickPeriod;
    uint32_t episode = 0; // 0 outside quest missions
    uint32_t mission = 0;
    QString gameName;
    // Difficulty, shared experience and players 1..n: name, person, colour
    // and, in a quest mission, that mission's record.
    GameSetup setup;

    // Key of the mission record the player blocks carry, 0 for none.
    int missionKey() const { return episode != 0 ? GameSetup::missionKey(int(episode), int(mission)) : 0; }
};

QByteArray encodeReplayHeader(const ReplayHeader &header);

uint16_t packCommandHeader(uint32_t slot, uint32_t kind, uint32_t length);
void unpackCommandHeader(uint16_t packed, uint32_t &slot, uint32_t &kind, uint32_t &length);
// Player number recorded for each slot 0..15 (0 = no player).
using SlotRanks = std::array<uint8_t, MaxPlayerSlot + 1>;
// Every slot recorded as itself (local games: slot i is player i).
SlotRanks identitySlotRanks();

// One frame: the commands that limitFrame keeps (at most 255, payloads of at
// most 127 bytes), each command's slot recorded as ranks[slot]. A slot above
// 15 is recorded as 0 and a kind above 31 as 31, so playback stops where the
// live game failed.
void writeReplayFrame(ByteWriter &out, const CommandList &commands, const SlotRanks &ranks = identitySlotRanks());

// Records a game: the header at open, then one frame per tick, flushed every
// FlushFrames frames so that a recording cut by a crash reads up to its last
// flush.
class ReplayWriter {
public:
    ReplayWriter() = default;
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter &) = delete;
    ReplayWriter &operator=(const ReplayWriter &) = delete;

    // Two seconds of play at the game's 25 ms tick.
    static constexpr int FlushFrames = 80;

    // Creates the file's folder, makes the file anew (removing what had the
    // name), opens the gzip stream and writes the header. The file stays
    // locked while open: a file another game records into is refused.
    // A failure is printed on the console once; later writes then do nothing.
    bool open(const QString &path, const ReplayHeader &header);
    bool writeFrame(const CommandList &commands);
    // Network games run frames by network slot while playback builds players
    // 1..n in header order: with the header's block i taken from the i-th
    // occupied slot, ranks[slot] = i makes playback drive the same soldiers.
    void setSlotRanks(const SlotRanks &ranks) { m_ranks = ranks; }
    // Writes out what the stream buffers, so that the file read now (a copy
    // saved during the game) holds every frame so far as readable gzip.
    bool flush();
    // Closes the stream (a failed final flush is printed like a failed
    // write); true when everything since open was written.
    bool close();
    // Closes the stream and, when everything was written, renames the file
    // over target (a regular file or none). Otherwise target stays as it was,
    // the file stays under its own name, and the console says so.
    bool finish(const QString &target);
    // Closes the stream and removes the file: a recording nobody wants.
    void discard();
    bool isOpen() const { return m_file != nullptr; }
    // Frames written since open.
    int frames() const { return m_frames; }
    const QString &path() const { return m_path; }

private:
    bool write(const QByteArray &bytes);

    void *m_file = nullptr; // gzFile
    QString m_path;
    SlotRanks m_ranks = identitySlotRanks();
    bool m_failed = false;
    int m_frames = 0;
};

// Reads a replay: the header at open, then frame by frame.
class ReplayReader {
public:
    enum class Frame {
        Ok,         // a whole frame was read
        End,        // the file ends at a frame boundary
        Cut,        // the file ends (or the stream breaks) inside a frame
        BadCommand, // a command names a slot without a player or a kind above 21
    };

    ReplayReader() = default;
    ~ReplayReader();
    ReplayReader(const ReplayReader &) = delete;
    ReplayReader &operator=(const ReplayReader &) = delete;

    // Opens the file (gzip, or plain bytes passed through) and reads and
    // checks the header. Returns the error code: 1 when the file cannot be
    // opened or the magic differs, 2 for another version, 3 for a cut header
    // or any value out of range (player count 1..15, period 25, difficulty,
    // episode and mission, persons 0..4, perk levels, text fields without
    // their NUL, a game name that is not a plain file name).
    int open(const QString &path);
    const ReplayHeader &header() const { return m_header; }

    // Reads the next frame into commands (replacing its contents). At End and
    // Cut the error code becomes 3, as at any short read; at BadCommand it
    // stays as it was.
    Frame readFrame(CommandList &commands);
    // Frames read whole so far.
    int frameCount() const { return m_frames; }
    int error() const { return m_error; }
    // The version words the file carries (0, 0 before they were read): what
    // an "incorrect replay version" names.
    uint32_t fileVersionA() const { return m_versionA; }
    uint32_t fileVersionB() const { return m_versionB; }
    void close();

private:
    int readHeader();
    // Reads exactly n bytes; fewer (or a stream error) is a short read.
    bool readExact(QByteArray &out, int n);
    int fail(int code);

    void *m_file = nullptr; // gzFile
    ReplayHeader m_header;
    int m_error = ReplayNoError;
    int m_frames = 0;
    uint32_t m_versionA = 0;
    uint32_t m_versionB = 0;
};

// "replays/last.zvr", the recording of the game last played.
QString lastReplayPath();
// "replays/last.zvr.part", the recording of the game in progress: renamed to
// "last.zvr" when the game ends, so a crash leaves the previous "last.zvr"
// whole and this file readable up to its last flush. It can never be the
// name of a saved replay (those end in ".zvr").
QString recordingPath();
// A recording that no game holds open any more (the game crashed, or its
// close failed) and that plays at least one frame is renamed over target
// (a regular file or none), the console saying so: it is the latest game
// played. True when it was renamed.
bool recoverCutRecording(const QString &recording, const QString &target);
// Copies sourcePath ("replays/last.zvr") to "replays/<name>.zvr" through a temporary file.
// name is one save name, or "<quest>/e<e>m<m>" for a quest replay: each part
// must be a safe save name (isSafeSaveName), so the copy never lands on
// "last.zvr" itself. False with a reason when the name is refused, the
// recording is missing (no copy is made) or the copy fails.
bool saveReplay(const QString &name, QString *error = nullptr, const QString &sourcePath = lastReplayPath());
