/*
 * Writes and reads replay recordings as a zlib gzip stream: encodeReplayHeader and
 * writeReplayFrame build the bytes, ReplayWriter streams them to a locked regular file, and
 * ReplayReader checks the header and returns frames one at a time. A game calls ReplayWriter::open
 * once, then writeFrame each tick, then finish or discard; open must come first, since write and
 * flush refuse to do anything without an open stream. After any write failure the writer stays
 * failed until the next open. recoverCutRecording and saveReplay work on closed recordings through
 * the same lock test and regular-file opening.
 */
#include "game/replayfile.h"

#include "engine/bytes.h"
#include "engine/codec.h"
#include "engine/console.h"
#include "engine/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// The trailing NUL is part of the magic, so both the writer and the reader compare all 16 bytes.
const char ReplayMagic[] = "zorvamet replay"; // 15 characters and the NUL: 16 bytes
constexpr int ReplayMagicSize = 16;

gzFile gz(void *file) { return static_cast<gzFile>(file); }

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The 7-bit length field of the packed header can only hold payloads of up to MaxCommandPayload
// bytes; any longer command is left out of the recording.
bool recordable(const GameCommand &c) { return c.length() <= uint32_t(MaxCommandPayload); }

} // namespace

const char *replayErrorText(int code)
{
    switch (code) {
    case ReplayNoError:
        return "no error";
    case ReplayNotReplay:
        return "not a replay";
    case ReplayBadVersion:
        return "incorrect replay version";
    default:
        return "replay corrupted";
    }
}

// The header fields are written in the same order readHeader reads them. A slot the set-up leaves
// empty still gets a default player block, so the block count always equals the written count n.
QByteArray encodeReplayHeader(const ReplayHeader &h)
{
    ByteWriter out;
    out.bytes(ReplayMagic, ReplayMagicSize);
    out.u32(GameSetup::VersionA);
    out.u32(GameSetup::VersionB);
    out.u32(h.randomState);
    out.u32(h.period);
    out.u32(h.setup.difficulty);
    out.u8(h.setup.sharedExp);
    out.u32(h.episode);
    out.u32(h.mission);
    out.fixedText(h.gameName, ReplayHeader::GameNameSize);
    const int n = h.setup.playerCount();
    out.u32(uint32_t(n));
    const SetupPlayer fresh;
    for (int i = 1; i <= n; ++i) {
        const SetupPlayer *p = h.setup.player(i);
        writeReplayPlayer(out, p ? *p : fresh, h.missionKey());
    }
    return out.data();
}

// Example: slot 3, kind 5, length 10 gives 3 | 5<<4 | 10<<9 = 3 + 80 + 5120 = 5203. A slot above
// MaxPlayerSlot becomes 0 and a kind above 31 becomes 31; readFrame then refuses both.
uint16_t packCommandHeader(uint32_t slot, uint32_t kind, uint32_t length)
{
    const uint32_t s = slot <= uint32_t(MaxPlayerSlot) ? slot : 0;
    const uint32_t k = kind <= 31 ? kind : 31;
    return uint16_t(s | (k << 4) | ((length & 0x7f) << 9));
}

// This is the exact inverse of packCommandHeader for slots up to 15, kinds up to 31 and lengths up
// to 127. Example: 5203 unpacks to slot 3, kind 5, length 10.
void unpackCommandHeader(uint16_t packed, uint32_t &slot, uint32_t &kind, uint32_t &length)
{
    slot = packed & 0x0f;
    kind = (packed >> 4) & 0x1f;
    length = uint32_t(packed >> 9) & 0x7f;
}

SlotRanks identitySlotRanks()
{
    SlotRanks ranks{};
    for (size_t i = 0; i < ranks.size(); ++i)
        ranks[i] = uint8_t(i);
    return ranks;
}

void writeReplayFrame(ByteWriter &out, const CommandList &commands, const SlotRanks &ranks)
{
    // The count byte comes before the commands, so a first pass counts what will be written. It
    // counts only recordable commands and stops at MaxFrameCommands. The second pass then writes
    // those same commands in the same order.
    int count = 0;
    for (const GameCommand &c : commands) {
        if (recordable(c) && count < MaxFrameCommands)
            ++count;
    }
    out.u8(uint8_t(count));
    int written = 0;
    for (const GameCommand &c : commands) {
        if (written == count)
            break;
        if (!recordable(c))
            continue;
        // A player number outside the ranks table is kept as it is, and packCommandHeader then
        // records it as slot 0.
        const uint32_t slot = c.player < ranks.size() ? ranks[c.player] : c.player;
        out.u16(packCommandHeader(slot, c.kind, c.length()));
        out.bytes(c.data);
        ++written;
    }
}

// ---------------------------------------------------------------------------
// ReplayWriter

ReplayWriter::~ReplayWriter()
{
    close();
}

namespace {

// Takes the file's lock; true when another open file holds it. A file system
// without locks holds none.
bool heldElsewhere(int fd)
{
    // EWOULDBLOCK means another open descriptor holds the lock. Any other flock failure, such as
    // no lock support, counts as not held. On success this descriptor keeps the lock until it is
    // closed.
    return ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

} // namespace

bool ReplayWriter::open(const QString &path, const ReplayHeader &header)
{
    // Any earlier stream is closed first, and its failure state and frame count are cleared.
    close();
    m_failed = false;
    m_frames = 0;
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        consolePrint(QStringLiteral("   cannot create %1").arg(folder));
        return false;
    }
    // Only a regular file is written: a link is replaced by a new file (the
    // link, not what it names, is removed), and a pipe or device is refused
    // rather than written through (a pipe could block the game).
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no reader. ELOOP from O_NOFOLLOW
    // means the last path component is a symbolic link.
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    // The second open uses O_EXCL, so it fails if anything reappears at the name between the
    // unlink and the create.
    if (fd < 0 && errno == ELOOP && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    // The lock lasts as long as the file is open (a crash drops it): another
    // copy of the game recording into the same folder keeps its file, and
    // this game goes unrecorded rather than both writing one file.
    if (fd >= 0 && heldElsewhere(fd)) {
        ::close(fd);
        consolePrint(QStringLiteral("   another game is recording %1").arg(path));
        return false;
    }
    // The file is truncated only after the lock is taken, so a file another game is recording into
    // is never emptied.
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        fd = -1;
    }
    // O_NONBLOCK is cleared so that later writes through zlib to the regular file behave as
    // ordinary blocking writes.
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The "wb9" mode asks zlib for maximum compression. A stream made by gzdopen closes the
    // descriptor when gzclose is called; if gzdopen fails, the descriptor is closed by hand below.
    m_file = fd >= 0 ? gzdopen(fd, "wb9") : nullptr;
    if (!m_file) {
        if (fd >= 0)
            ::close(fd);
        consolePrint(QStringLiteral("   cannot write replay %1").arg(path));
        return false;
    }
    m_path = path;
    m_ranks = identitySlotRanks();
    // Flushing straight after the header means a copy of the file taken before the first
    // FlushFrames frames already holds a readable header.
    return write(encodeReplayHeader(header)) && flush();
}

bool ReplayWriter::write(const QByteArray &bytes)
{
    if (!m_file || m_failed)
        return false;
    // An empty write is not passed to zlib. A short write from gzwrite marks the writer failed,
    // and it stays failed until the next open.
    if (!bytes.isEmpty() && gzwrite(gz(m_file), bytes.constData(), unsigned(bytes.size())) != bytes.size()) {
        // Reported once; the game goes on without a complete recording.
        consolePrint(QStringLiteral("   cannot write replay %1").arg(m_path));
        m_failed = true;
    }
    return !m_failed;
}

bool ReplayWriter::writeFrame(const CommandList &commands)
{
    ByteWriter out;
    writeReplayFrame(out, commands, m_ranks);
    if (!write(out.data()))
        return false;
    // What a crash cuts off is at most the frames since the last flush.
    if (++m_frames % FlushFrames == 0)
        return flush();
    return true;
}

bool ReplayWriter::flush()
{
    if (!m_file || m_failed)
        return false;
    // Z_SYNC_FLUSH ends the output on a byte boundary, so a reader can decode every frame written
    // so far while the stream stays open.
    if (gzflush(gz(m_file), Z_SYNC_FLUSH) != Z_OK) {
        consolePrint(QStringLiteral("   cannot write replay %1").arg(m_path));
        m_failed = true;
    }
    return !m_failed;
}

bool ReplayWriter::close()
{
    // Without an open stream close reports false, so finish and discard can use m_file to tell
    // whether a recording is in progress.
    if (!m_file)
        return false;
    // A short recording sits in the stream's buffers until now: a full disk
    // shows first here.
    const bool closed = gzclose(gz(m_file)) == Z_OK;
    m_file = nullptr;
    // The message is printed only if no earlier failure was already reported.
    if (!closed && !m_failed) {
        consolePrint(QStringLiteral("   cannot write replay %1").arg(m_path));
        m_failed = true;
    }
    return !m_failed;
}

bool ReplayWriter::finish(const QString &target)
{
    if (!m_file)
        return false;
    // A failed close leaves the cut recording under m_path, and target keeps its old contents.
    if (!close()) {
        consolePrint(QStringLiteral("   %1 kept; the cut recording is %2").arg(target, m_path));
        return false;
    }
    // The rename happens only if isReplaceableFile accepts the target. On POSIX, rename replaces
    // the target in a single step.
    const bool renamed = isReplaceableFile(target)
        && std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) == 0;
    if (!renamed) {
        consolePrint(QStringLiteral("   cannot write replay %1; the recording is %2").arg(target, m_path));
        return false;
    }
    return true;
}

void ReplayWriter::discard()
{
    if (!m_file)
        return;
    close();
    QFile::remove(m_path);
}

bool recoverCutRecording(const QString &recording, const QString &target)
{
    // This descriptor keeps the recording's lock until after the rename, so a game that tries to
    // open the recording in the meantime is refused.
    const int fd = openRegularFile(recording);
    if (fd < 0)
        return false;
    // Held by a game that still records: not cut, leave it.
    if (heldElsewhere(fd)) {
        ::close(fd);
        return false;
    }
    // Worth keeping only when it plays: a header and at least one frame.
    bool plays = false;
    {
        ReplayReader reader;
        CommandList commands;
        plays = reader.open(recording) == ReplayNoError && reader.readFrame(commands) == ReplayReader::Frame::Ok;
    }
    const bool renamed = plays && isReplaceableFile(target)
                         && std::rename(QFile::encodeName(recording).constData(),
                                        QFile::encodeName(target).constData()) == 0;
    ::close(fd);
    if (renamed)
        consolePrint(QStringLiteral("   the recording of a game cut short is now %1").arg(target));
    return renamed;
}

// ---------------------------------------------------------------------------
// ReplayReader

ReplayReader::~ReplayReader()
{
    close();
}

void ReplayReader::close()
{
    if (m_file)
        gzclose(gz(m_file));
    m_file = nullptr;
}

int ReplayReader::fail(int code)
{
    m_error = code;
    return code;
}

bool ReplayReader::readExact(QByteArray &out, int n)
{
    out.resize(n);
    // out is resized even when n is 0, so a zero-length payload reads as an empty array, even
    // without an open stream.
    if (n == 0)
        return true;
    if (!m_file)
        return false;
    // gzread returns -1 on a stream error, so both an error and a short read compare unequal to n.
    return gzread(gz(m_file), out.data(), unsigned(n)) == n;
}

int ReplayReader::open(const QString &path)
{
    close();
    m_header = ReplayHeader();
    m_error = ReplayNoError;
    m_frames = 0;
    // gzread passes a file that is not gzip through as it stands. Only a
    // regular file is read: a pipe would block, a device never end.
    const int fd = openRegularFile(path);
    if (fd < 0)
        return fail(ReplayNotReplay);
    m_file = gzdopen(fd, "rb");
    if (!m_file) {
        ::close(fd);
        return fail(ReplayNotReplay);
    }
    // On a header failure both the stream and the header are reset, so header() never shows a
    // half-read header.
    const int code = readHeader();
    if (code != ReplayNoError) {
        close();
        m_header = ReplayHeader();
        return fail(code);
    }
    return ReplayNoError;
}

int ReplayReader::readHeader()
{
    QByteArray bytes;
    if (!readExact(bytes, ReplayMagicSize))
        return ReplayCorrupted;
    // The magic is checked before the versions, so a file that is not a replay reports
    // ReplayNotReplay rather than a version mismatch.
    if (std::strncmp(bytes.constData(), ReplayMagic, ReplayMagicSize) != 0)
        return ReplayNotReplay;

    // The version words are read on their own and stored before any later check. This lets a file
    // from another version report ReplayBadVersion, and its version words stay readable even when
    // the rest of its layout differs.
    if (!readExact(bytes, 8))
        return ReplayCorrupted;
    ByteReader versions(bytes);
    uint32_t versionA = 0, versionB = 0;
    versions.u32(versionA);
    versions.u32(versionB);
    m_versionA = versionA;
    m_versionB = versionB;
    if (versionA != GameSetup::VersionA || versionB != GameSetup::VersionB)
        return ReplayBadVersion;

    // The rest of the fixed part is 177 - 16 - 8 = 153 bytes: five u32 fields (20) + u8 (1) + game
    // name (128) + u32 count (4) = 153.
    if (!readExact(bytes, ReplayHeader::FixedSize - ReplayMagicSize - 8))
        return ReplayCorrupted;
    ByteReader in(bytes);
    ReplayHeader h;
    uint32_t difficulty = 0, count = 0;
    QByteArray name;
    in.u32(h.randomState);
    in.u32(h.period);
    in.u32(difficulty);
    in.u8(h.setup.sharedExp);
    in.u32(h.episode);
    in.u32(h.mission);
    in.bytes(name, ReplayHeader::GameNameSize);
    in.u32(count);
    if (!in.ok() || !in.atEnd())
        return ReplayCorrupted;
    // The stepping loops divide by the period: only the one period a game
    // runs at is accepted.
    if (h.period != ReplayHeader::TickPeriod || difficulty >= uint32_t(GameSetup::DifficultyCount))
        return ReplayCorrupted;
    // Episode 0 means no quest mission, and then any mission number up to MissionsPerEpisode is
    // accepted. A quest episode needs a mission of at least 1.
    if (h.episode > uint32_t(GameSetup::EpisodeCount) || h.mission > uint32_t(GameSetup::MissionsPerEpisode)
        || (h.episode != 0 && h.mission == 0))
        return ReplayCorrupted;
    // The game name becomes "maps/" + name.
    if (!name.contains('\0'))
        return ReplayCorrupted;
    h.gameName = fromCp1251Field(name.constData(), size_t(name.size()));
    if (!isSafeFileName(h.gameName))
        return ReplayCorrupted;
    // Every player gets a slot (1..15) and a soldier.
    if (count < 1 || count > uint32_t(MaxPlayerSlot))
        return ReplayCorrupted;
    h.setup.difficulty = difficulty;

    const int key = h.missionKey();
    // Each block holds a name, a 4-byte person and a 16-byte colour made of four floats. Only
    // quest missions add the mission record, and its size depends on the replay record layout.
    const int blockSize = SetupPlayer::NameSize + 4 + 16 + (key ? missionRecordSize(RecordLayout::Replay) : 0);
    for (int i = 1; i <= int(count); ++i) {
        if (!readExact(bytes, blockSize))
            return ReplayCorrupted;
        ByteReader block(bytes);
        // The block must be used up exactly; leftover bytes mean readReplayPlayer and the block
        // size disagree.
        if (!readReplayPlayer(block, *h.setup.addPlayer(i), key) || !block.atEnd())
            return ReplayCorrupted;
    }
    m_header = std::move(h);
    return ReplayNoError;
}

ReplayReader::Frame ReplayReader::readFrame(CommandList &commands)
{
    commands.clear();
    if (!m_file) {
        m_error = ReplayCorrupted;
        return Frame::End;
    }
    unsigned char count = 0;
    const int got = gzread(gz(m_file), &count, 1);
    if (got != 1) {
        m_error = ReplayCorrupted;
        // A gzread result of 0 means the file ended cleanly between frames, so End is returned. A
        // result of -1 means the stream broke, so Cut is returned. Both set the error code to
        // ReplayCorrupted.
        return got == 0 ? Frame::End : Frame::Cut;
    }
    const uint32_t players = uint32_t(m_header.setup.playerCount());
    commands.reserve(count);
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        if (!readExact(bytes, 2)) {
            m_error = ReplayCorrupted;
            return Frame::Cut;
        }
        const uint16_t packed = uint16_t(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8));
        uint32_t slot = 0, kind = 0, length = 0;
        unpackCommandHeader(packed, slot, kind, length);
        // A slot is checked against this replay's player count, not against 15. Example: in a
        // two-player replay, a command for slot 3 returns BadCommand, and m_error is left
        // unchanged.
        if (slot < 1 || slot > players || kind >= uint32_t(CommandKindCount)) {
            commands.clear();
            return Frame::BadCommand;
        }
        if (!readExact(bytes, int(length))) {
            m_error = ReplayCorrupted;
            return Frame::Cut;
        }
        commands.emplace_back(slot, kind, bytes);
    }
    // Only frames that were read whole are counted, so a Cut or BadCommand frame does not raise
    // frameCount.
    ++m_frames;
    return Frame::Ok;
}

// ---------------------------------------------------------------------------
// Saving

QString lastReplayPath()
{
    return QStringLiteral("replays/last.zvr");
}

QString recordingPath()
{
    return QStringLiteral("replays/last.zvr.part");
}

bool saveReplay(const QString &name, QString *error, const QString &sourcePath)
{
    const QStringList parts = name.split(QLatin1Char('/'));
    // At most one '/' is allowed, as in "<quest>/e<e>m<m>". Checking each part with isSafeSaveName
    // keeps the target inside "replays".
    if (parts.size() > 2) {
        setError(error, QStringLiteral("bad replay name"));
        return false;
    }
    for (const QString &part : parts) {
        if (!isSafeSaveName(part)) {
            setError(error, QStringLiteral("bad replay name"));
            return false;
        }
    }
    const QString targetPath = QStringLiteral("replays/%1.zvr").arg(name);
    const int fd = openRegularFile(sourcePath);
    QFile source;
    // With AutoCloseHandle the QFile closes the descriptor on every later return. If QFile::open
    // fails, the descriptor is closed here instead.
    if (fd < 0 || !source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        setError(error, QStringLiteral("no replay recorded"));
        return false;
    }
    const QFileInfo target(targetPath);
    // An existing target that resolves to the same file as the source is refused, since copying a
    // file onto itself through a temporary file would gain nothing.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(sourcePath).canonicalFilePath()) {
        setError(error, QStringLiteral("bad replay name"));
        return false;
    }
    if (!QDir().mkpath(target.path())) {
        setError(error, QStringLiteral("cannot create %1").arg(target.path()));
        return false;
    }
    // A temporary file renamed at the end: a failed copy keeps an older
    // replay of the same name.
    SaveFile copy(targetPath);
    if (!copy.open()) {
        setError(error, copy.errorString());
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(10000);
        // A read error breaks out of the loop here and is reported just below. Empty blocks
        // without an error are simply written.
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            break;
        if (!copy.write(block)) {
            setError(error, copy.errorString());
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("cannot read %1").arg(sourcePath));
        return false;
    }
    if (!copy.commit()) {
        setError(error, copy.errorString());
        return false;
    }
    return true;
}
