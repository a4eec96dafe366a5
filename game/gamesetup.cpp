/*
 * Reads and writes the game set-up: each player's name, person, colour and one mission record per
 * episode and mission. The mission records come in three layouts: the quest save, the replay
 * header and the hello message. A quest save is a 14-byte magic, two version words, difficulty, a
 * shared-experience byte, a player count, and then one fixed-size block per player. Every reader
 * parses into a copy and checks ranges, and assigns to its output only when everything succeeds,
 * so a failed read leaves the caller's data unchanged. g_gameSetup is the shared instance the rest
 * of the game works on.
 */
#include "game/gamesetup.h"

#include "engine/bytes.h"
#include "engine/codec.h"
#include "engine/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>

GameSetup g_gameSetup;

namespace {

// The magic is compared over all 14 bytes, with strncmp, in fromSaveBytes.
const char SaveMagic[] = "zorvamet save"; // 13 characters and the NUL: 14 bytes
constexpr int SaveMagicSize = 14;

void setError(QString *error, const QString &text)
{
    // Callers may pass a null error when they do not want the text.
    if (error)
        *error = text;
}

bool isFlag(uint32_t v) { return v == 0 || v == 1; }

// A fixed text field that must hold its terminating NUL.
bool readTerminatedText(ByteReader &in, QString &out, size_t fieldSize)
{
    QByteArray raw;
    // The whole field is consumed even when the text is shorter. A field with no NUL inside is
    // rejected.
    if (!in.bytes(raw, fieldSize) || !raw.contains('\0'))
        return false;
    out = fromCp1251Field(raw.constData(), fieldSize);
    return true;
}

bool isPerson(int32_t person, int32_t minPerson)
{
    // Saves and hello messages pass -1 so that a free seat is accepted; replays pass 0 and need a
    // real person.
    return person >= minPerson && person < GameSetup::PersonCount;
}

void writeSavePlayer(ByteWriter &out, const SetupPlayer &player)
{
    out.fixedText(player.name, SetupPlayer::NameSize);
    out.i32(player.person);
    writeColor(out, player.colour);
    const SetupPlayer fresh;
    // The episode and mission loop order defines the file layout and must match readSavePlayer. A
    // record missing from the player is written as a fresh default record.
    for (int e = 1; e <= GameSetup::EpisodeCount; ++e) {
        for (int m = 1; m <= GameSetup::MissionsPerEpisode; ++m) {
            const int key = GameSetup::missionKey(e, m);
            const MissionRecord *record = player.mission(key);
            writeMissionRecord(out, record ? *record : *fresh.mission(key), RecordLayout::Save);
        }
    }
}

// A quest saved before the lobby holds free seats: no name, no person.
bool readSavePlayer(ByteReader &in, SetupPlayer &player)
{
    // A fresh SetupPlayer already holds every mission key, so mission() below never returns null
    // here.
    SetupPlayer p;
    if (!readTerminatedText(in, p.name, SetupPlayer::NameSize) || !in.i32(p.person) || !isPerson(p.person, -1)
        || !readColor(in, p.colour))
        return false;
    for (int e = 1; e <= GameSetup::EpisodeCount; ++e) {
        for (int m = 1; m <= GameSetup::MissionsPerEpisode; ++m) {
            if (!readMissionRecord(in, *p.mission(GameSetup::missionKey(e, m)), RecordLayout::Save))
                return false;
        }
    }
    player = std::move(p);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Colour fields

void writeColor(ByteWriter &out, const GColor &c)
{
    out.f32(c.r);
    out.f32(c.g);
    out.f32(c.b);
    out.f32(c.a);
}

bool readColor(ByteReader &in, GColor &c)
{
    float v[4] = {0, 0, 0, 0};
    for (float &f : v) {
        // NaN and infinities are rejected, and c is only changed after all four values read.
        if (!in.f32(f) || !std::isfinite(f))
            return false;
    }
    c = GColor(v);
    return true;
}

// ---------------------------------------------------------------------------
// MissionRecord

bool MissionRecord::operator==(const MissionRecord &o) const
{
    return available == o.available && experience == o.experience && currentWeapon == o.currentWeapon
        && perks == o.perks && weapons == o.weapons && ammo == o.ammo && secondGun == o.secondGun
        && grenades == o.grenades;
}

int missionRecordSize(RecordLayout layout)
{
    // The body is experience, currentWeapon, the perk levels, weapon flags and ammo counts, one
    // secondGun byte and grenades. Save adds the available byte in front, and Hello adds three
    // padding bytes before grenades.
    const int body = 4 + 4 + 4 * MissionRecord::PerkSlots + 4 * MissionRecord::WeaponSlots * 2 + 1 + 4;
    switch (layout) {
    case RecordLayout::Save:
        return 1 + body;
    case RecordLayout::Replay:
        return body;
    case RecordLayout::Hello:
        return body + 3;
    }
    return body;
}

void writeMissionRecord(ByteWriter &out, const MissionRecord &r, RecordLayout layout)
{
    // Only saves carry the available byte. For the other layouts the field keeps whatever value
    // the record already had.
    if (layout == RecordLayout::Save)
        out.u8(r.available);
    out.u32(r.experience);
    out.u32(r.currentWeapon);
    for (uint32_t v : r.perks)
        out.u32(v);
    for (uint32_t v : r.weapons)
        out.u32(v);
    for (int32_t v : r.ammo)
        out.i32(v);
    out.u8(r.secondGun);
    if (layout == RecordLayout::Hello)
        out.zeros(3);
    out.u32(r.grenades);
}

bool readMissionRecord(ByteReader &in, MissionRecord &record, RecordLayout layout)
{
    // Fields are read into a copy, so a failed or out-of-range record leaves the caller's record
    // as it was.
    MissionRecord r = record;
    if (layout == RecordLayout::Save && !in.u8(r.available))
        return false;
    if (!in.u32(r.experience))
        return false;
    if (!in.u32(r.currentWeapon))
        return false;
    for (uint32_t &v : r.perks) {
        if (!in.u32(v))
            return false;
    }
    for (uint32_t &v : r.weapons) {
        if (!in.u32(v))
            return false;
    }
    for (int32_t &v : r.ammo) {
        if (!in.i32(v))
            return false;
    }
    if (!in.u8(r.secondGun))
        return false;
    if (layout == RecordLayout::Hello && !in.skip(3))
        return false;
    if (!in.u32(r.grenades))
        return false;

    // Perk levels are applied one level at a time: a huge level would hang
    // the soldier's set-up.
    for (uint32_t v : r.perks) {
        if (v > uint32_t(MissionRecord::MaxPerkLevel))
            return false;
    }
    for (uint32_t v : r.weapons) {
        if (!isFlag(v))
            return false;
    }
    // For non-save layouts, available is the caller's prior value and still has to be a flag.
    if (!isFlag(r.available) || !isFlag(r.secondGun) || r.currentWeapon > uint32_t(MissionRecord::MaxWeaponSlot))
        return false;
    record = r;
    return true;
}

// ---------------------------------------------------------------------------
// SetupPlayer

SetupPlayer::SetupPlayer()
{
    MissionRecord initial;
    // Every mission starts with ammo[1] set to -1. This differs from a default-built
    // MissionRecord.
    initial.ammo[1] = -1;
    for (int e = 1; e <= GameSetup::EpisodeCount; ++e) {
        for (int m = 1; m <= GameSetup::MissionsPerEpisode; ++m)
            missions.emplace(GameSetup::missionKey(e, m), initial);
    }
}

MissionRecord *SetupPlayer::mission(int key)
{
    auto it = missions.find(key);
    return it == missions.end() ? nullptr : &it->second;
}

const MissionRecord *SetupPlayer::mission(int key) const
{
    auto it = missions.find(key);
    return it == missions.end() ? nullptr : &it->second;
}

bool SetupPlayer::operator==(const SetupPlayer &o) const
{
    // The colour is compared component by component.
    const bool sameColour = colour.r == o.colour.r && colour.g == o.colour.g && colour.b == o.colour.b
        && colour.a == o.colour.a;
    return name == o.name && person == o.person && sameColour && missions == o.missions;
}

void writeReplayPlayer(ByteWriter &out, const SetupPlayer &player, int missionKey)
{
    out.fixedText(player.name, SetupPlayer::NameSize);
    out.i32(player.person);
    writeColor(out, player.colour);
    // Mission key 0 writes only name, person and colour. A key the player lacks writes a
    // default-built record.
    if (missionKey != 0) {
        const MissionRecord *record = player.mission(missionKey);
        writeMissionRecord(out, record ? *record : MissionRecord(), RecordLayout::Replay);
    }
}

bool readReplayPlayer(ByteReader &in, SetupPlayer &player, int missionKey)
{
    // Starting from the caller's player keeps all missions other than the one read.
    SetupPlayer p = player;
    if (!readTerminatedText(in, p.name, SetupPlayer::NameSize) || !in.i32(p.person) || !isPerson(p.person, 0)
        || !readColor(in, p.colour))
        return false;
    if (missionKey != 0) {
        MissionRecord *record = p.mission(missionKey);
        // A key the player does not hold fails the read instead of being skipped.
        if (!record || !readMissionRecord(in, *record, RecordLayout::Replay))
            return false;
    }
    player = std::move(p);
    return true;
}

void writeHelloPlayer(ByteWriter &out, const SetupPlayer &player, int missionKey)
{
    // Field order differs from the replay block: colour comes before person.
    out.fixedText(player.name, SetupPlayer::NameSize);
    writeColor(out, player.colour);
    out.i32(player.person);
    const MissionRecord *record = missionKey != 0 ? player.mission(missionKey) : nullptr;
    if (record)
        writeMissionRecord(out, *record, RecordLayout::Hello);
    else
        out.zeros(size_t(missionRecordSize(RecordLayout::Hello)));
}

bool readHelloPlayer(ByteReader &in, SetupPlayer &player, int missionKey)
{
    SetupPlayer p = player;
    if (!readTerminatedText(in, p.name, SetupPlayer::NameSize) || !readColor(in, p.colour) || !in.i32(p.person)
        || !isPerson(p.person, -1))
        return false;
    if (missionKey != 0) {
        MissionRecord *record = p.mission(missionKey);
        if (!record || !readMissionRecord(in, *record, RecordLayout::Hello))
            return false;
        // The hello layout has no available byte, so a mission received this way is marked
        // available.
        record->available = 1;
    } else if (!in.skip(size_t(missionRecordSize(RecordLayout::Hello)))) {
        return false;
    }
    player = std::move(p);
    return true;
}

// ---------------------------------------------------------------------------
// GameSetup

bool isSafeSaveName(const QString &name)
{
    // The name "last" is refused on top of isSafeFileName's rules.
    return isSafeFileName(name) && name != QLatin1String("last");
}

void GameSetup::clear()
{
    // Difficulty and sharedExp keep their values.
    name.clear();
    players.clear();
}

SetupPlayer *GameSetup::addPlayer(int number)
{
    // Any existing entry under that number is replaced by a fresh player.
    players[number] = SetupPlayer();
    return &players[number];
}

SetupPlayer *GameSetup::player(int number)
{
    auto it = players.find(number);
    return it == players.end() ? nullptr : &it->second;
}

const SetupPlayer *GameSetup::player(int number) const
{
    auto it = players.find(number);
    return it == players.end() ? nullptr : &it->second;
}

bool GameSetup::operator==(const GameSetup &o) const
{
    return name == o.name && difficulty == o.difficulty && sharedExp == o.sharedExp && players == o.players;
}

QString GameSetup::questFilePath(const QString &name)
{
    return QStringLiteral("replays/%1/quest.sav").arg(name);
}

QByteArray GameSetup::toSaveBytes() const
{
    ByteWriter out;
    out.bytes(SaveMagic, SaveMagicSize);
    out.u32(VersionA);
    out.u32(VersionB);
    out.u32(difficulty);
    out.u8(sharedExp);
    const int n = playerCount();
    out.u32(uint32_t(n));
    // Blocks of players 1..n; a number missing from the set-up is written as
    // a fresh player so the file stays readable.
    const SetupPlayer fresh;
    // Numbers 1..n are written in order, and fromSaveBytes reads them back under the same numbers.
    for (int i = 1; i <= n; ++i) {
        const SetupPlayer *p = player(i);
        writeSavePlayer(out, p ? *p : fresh);
    }
    return out.data();
}

bool GameSetup::fromSaveBytes(const QByteArray &bytes, GameSetup &out, QString *error)
{
    ByteReader in(bytes);
    QByteArray magic;
    uint32_t versionA = 0, versionB = 0, difficulty = 0, count = 0;
    uint8_t sharedExp = 0;
    if (!in.bytes(magic, SaveMagicSize) || !in.u32(versionA) || !in.u32(versionB) || !in.u32(difficulty)
        || !in.u8(sharedExp) || !in.u32(count)) {
        setError(error, QStringLiteral("file is cut short"));
        return false;
    }
    // Magic, versions, difficulty and count are checked in this order, and the first failure sets
    // the error.
    if (std::strncmp(magic.constData(), SaveMagic, SaveMagicSize) != 0) {
        setError(error, QStringLiteral("not a quest save"));
        return false;
    }
    if (versionA != VersionA || versionB != VersionB) {
        setError(error, QStringLiteral("saved by another version"));
        return false;
    }
    if (difficulty >= uint32_t(DifficultyCount)) {
        setError(error, QStringLiteral("bad difficulty %1").arg(difficulty));
        return false;
    }
    if (count > uint32_t(MaxPlayers)) {
        setError(error, QStringLiteral("bad player count %1").arg(count));
        return false;
    }
    // The rest must be exactly count blocks. For example, a count of 2 with one block left reports
    // "file is cut short", and extra bytes report "file is too long".
    if (in.remaining() != size_t(count) * PlayerBlockSize) {
        setError(error, in.remaining() < size_t(count) * PlayerBlockSize ? QStringLiteral("file is cut short")
                                                                        : QStringLiteral("file is too long"));
        return false;
    }
    GameSetup setup;
    setup.difficulty = difficulty;
    setup.sharedExp = sharedExp;
    for (int i = 1; i <= int(count); ++i) {
        if (!readSavePlayer(in, *setup.addPlayer(i))) {
            setError(error, QStringLiteral("bad block of player %1").arg(i));
            return false;
        }
    }
    // The name is not stored in the file, so the caller's name is carried over into the result.
    setup.name = out.name;
    out = std::move(setup);
    return true;
}

bool GameSetup::saveQuest(QString *error) const
{
    // The name is checked before any path is built from it, so an empty name, "last" and names
    // isSafeFileName refuses never reach the file system.
    if (!isSafeSaveName(name)) {
        setError(error, name.isEmpty() ? QStringLiteral("quest has no name") : QStringLiteral("bad quest name"));
        return false;
    }
    const QString path = questFilePath(name);
    // The quest's own directory under replays is created if it does not exist yet.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        setError(error, QStringLiteral("cannot create %1").arg(QFileInfo(path).path()));
        return false;
    }
    // Without a successful commit the temporary file is discarded and the old
    // save stays.
    return saveWholeFile(path, toSaveBytes(), error);
}

bool GameSetup::loadQuest(const QString &questName, QString *error)
{
    if (!isSafeSaveName(questName)) {
        setError(error, QStringLiteral("bad quest name"));
        return false;
    }
    const QString path = questFilePath(questName);
    // No valid save is larger than the header plus MaxPlayers blocks, so larger files are refused
    // before parsing.
    const qint64 maxSize = qint64(HeaderSize) + qint64(MaxPlayers) * PlayerBlockSize;
    QByteArray bytes;
    FileError readError = FileError::None;
    if (!readRegularFile(path, maxSize, bytes, &readError)) {
        setError(error, readError == FileError::TooLarge ? QStringLiteral("file is too long")
                                                          : QStringLiteral("cannot open %1").arg(path));
        return false;
    }
    GameSetup loaded;
    // The name is set first because fromSaveBytes copies it from its output argument.
    loaded.name = questName;
    if (!fromSaveBytes(bytes, loaded, error))
        return false;
    *this = std::move(loaded);
    return true;
}
