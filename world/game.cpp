/*
 * Defines the constant rule tables declared in game.h, the global settings with their defaults,
 * and the Game object. The mission successor and secret tables are built once, on first use, from
 * each episode's play order; nextMission, isSecretMission and missionOrder check their arguments
 * before reading them. The Game constructor resets the settings, passes every translation key once
 * through tr, and only then installs itself as g_game, which its destructor clears only while it
 * still points at this object.
 */
#include "world/game.h"

#include <QCoreApplication>

// --- tables ----------------------------------------------------------------

const int32_t g_levelThresholds[LevelCount + 1] = {
    0,      1000,   3000,   6000,   10000,  15000,  21000,  28000,  36000,  45000,
    55000,  66000,  78000,  91000,  105000, 120000, 136000, 153000, 171000, 190000,
    210000, 231000, 253000, 276000, 300000, 325000, 351000, 378000, 406000, 435000,
    465000, 496000, 528000, 561000, 595000, 630000, 666000, 703000, 741000, 780000,
    820000, 861000, 903000, 946000, 990000, 1035000,
};

const char *const g_perkNames[PerkSlots] = {
    "fire", "poison", "freeze", "adrenalin", "regeneration", "health", "firerate", "reload",
    "sharpness", "bonussave", "empathy", "speed", "strength", "nightvision", "telekinetic",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
};

// The number of levels of each perk. perkAvailable accepts a level from 1 up to this entry, so
// three-level perks reach only the first three columns of g_perkRequirements.
const int32_t g_perkLevels[PerkCount] = {5, 5, 5, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};

// One row per perk, indexed by level - 1: the character level that perk level needs. Example: fire
// at level 3 needs character level 14, and empathy at level 1 needs 10.
const int32_t g_perkRequirements[PerkCount][5] = {
    {2, 8, 14, 21, 28}, // fire
    {2, 8, 14, 21, 28}, // poison
    {2, 8, 14, 21, 28}, // freeze
    {2, 9, 16, 24, 32}, // adrenalin
    {6, 16, 26, 0, 0},  // regeneration
    {5, 10, 15, 0, 0},  // health
    {3, 9, 15, 0, 0},   // firerate
    {3, 8, 14, 0, 0},   // reload
    {3, 7, 13, 0, 0},   // sharpness
    {7, 15, 30, 0, 0},  // bonussave
    {10, 15, 30, 0, 0}, // empathy
    {4, 10, 18, 0, 0},  // speed
    {6, 12, 19, 0, 0},  // strength
    {5, 11, 17, 0, 0},  // nightvision
    {4, 12, 20, 0, 0},  // telekinetic
};

const float g_empathyShare[4] = {0.0f, 0.25f, 0.6f, 1.0f};
const float g_fireRateFactor[4] = {1.0f, 0.9f, 0.8f, 0.7f};
const float g_reloadFactor[4] = {1.0f, 0.9f, 0.8f, 0.7f};
const float g_sharpnessFactor[4] = {1.0f, 1.1f, 1.21f, 1.25f};
const float g_bonusSaveFactor[4] = {1.0f, 1.1f, 1.25f, 1.45f};
const float g_strengthAmmoFactor[4] = {1.0f, 1.2f, 1.5f, 2.0f};
const float g_soldierMass[4] = {160.0f, 210.0f, 270.0f, 340.0f};
const float g_telekinesisHoldTime[4] = {0.0f, 1800.0f, 1300.0f, 800.0f};
// Six entries, indexed 0..5 by the level of a five-level perk, unlike the four-entry tables above.
const int32_t g_adrenalinDuration[6] = {0, 5000, 6000, 7000, 8000, 9000};
const int32_t g_elementDuration[6] = {0, 5000, 6000, 7000, 8000, 9000};
const int32_t g_itemDurations[5] = {4000, 4000, 8000, 5000, 4000};

const float g_muzzleOffsets[PersonCount][2] = {
    {0.48f, 0.0546f}, {0.34f, 0.132f}, {0.484f, 0.0625f}, {0.328f, 0.109f}, {0.5f, 0.0f},
};

// Five words per person: word 0 fills the unused slot 0, then come slots 1..4. Example: person 2,
// slot 3 is entry 2 × 5 + 3 = 13, kind 46.
const int32_t g_weaponSlotKinds[PersonCount * WeaponSlotCount] = {
    0, 38, 39, 40, 41, // Ak, RocketLauncher, Wave, Minigun
    0, 38, 42, 43, 44, // Ak, Flamethrower, Reaper, Bfg
    0, 38, 45, 46, 47, // Ak, Gauss, MineLauncher, SmartRocketLauncher
    0, 38, 48, 49, 50, // Ak, IonRifle, PlasmaShotgun, Lighting
    0, 51, 52, 53, 54, // Sword, GrenadeLauncher, SurikenLauncher, Shocker
};

int32_t weaponSlotKind(int32_t person, int32_t slot)
{
    if (person < 0 || person >= PersonCount || slot < 1 || slot >= WeaponSlotCount)
        return 0;
    return g_weaponSlotKinds[person * WeaponSlotCount + slot];
}

// Entry 0 is padding so that episodes index from 1. Each count includes the episode's secret
// mission: episode 4 has 7, counting secret mission 7.
const int32_t g_episodeMissions[EpisodeCount + 1] = {0, 9, 7, 6, 7, 10, 3, 6};

namespace {

// The next table maps each mission to its successor in its episode's order. It holds 0 after the
// last mission and 0 for any mission the order does not list.
struct MissionTables {
    int32_t next[EpisodeCount + 1][MissionTableSize] = {};
    bool secret[EpisodeCount + 1][MissionTableSize] = {};
    QVector<int32_t> order[EpisodeCount + 1];

    MissionTables()
    {
        order[1] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        order[2] = {1, 2, 3, 4, 5, 6, 7};
        order[3] = {1, 2, 3, 4, 5, 6};
        // Secret mission 7 comes between 3 and 4 in play, so next[4][3] is 7 and next[4][7] is 4,
        // while mission 6 ends the episode with next 0.
        order[4] = {1, 2, 3, 7, 4, 5, 6};
        order[5] = {1, 2, 3, 4, 10, 5, 6, 7, 8, 9};
        order[6] = {1, 2, 3};
        order[7] = {1, 2, 3, 4, 5, 6};
        for (int e = 1; e <= EpisodeCount; ++e) {
            const QVector<int32_t> &o = order[e];
            for (int i = 0; i < o.size(); ++i)
                next[e][o[i]] = i + 1 < o.size() ? o[i + 1] : 0;
        }
        secret[4][7] = true;
        secret[5][10] = true;
    }
};

const MissionTables &missionTables()
{
    // The function-local static is built on the first call only; every later lookup shares the
    // same tables.
    static const MissionTables tables;
    return tables;
}

bool validMission(int32_t episode, int32_t mission)
{
    // The mission must lie in 1..19 to index the 20-wide arrays, so 0 and anything beyond the
    // table are rejected before any indexing.
    return episode >= 1 && episode <= EpisodeCount && mission >= 1 && mission < MissionTableSize;
}

} // namespace

int32_t nextMission(int32_t episode, int32_t mission)
{
    if (!validMission(episode, mission))
        return -1;
    // An invalid pair gives -1, which is kept apart from 0, the value for a valid mission that
    // ends its episode or is not in the order.
    return missionTables().next[episode][mission];
}

bool isSecretMission(int32_t episode, int32_t mission)
{
    return validMission(episode, mission) && missionTables().secret[episode][mission];
}

QVector<int32_t> missionOrder(int32_t episode)
{
    if (episode < 1 || episode > EpisodeCount)
        return {};
    return missionTables().order[episode];
}

// --- settings ------------------------------------------------------------------

int32_t g_versionMajor = 1;
int32_t g_versionMinor = 0;
QString g_versionText = QStringLiteral("1.00");
int32_t g_bloodLevel = 5;
int32_t g_effectsLevel = 5;
int32_t g_itemMessages = 1;
int32_t g_shadows = 1;
bool g_weaponAutoSwitch = true;
bool g_useJady = false;
bool g_useHard = false;
QMap<QString, int32_t> g_chatCommands;

Game *g_game = nullptr;

void resetGameSettings()
{
    g_versionMajor = 1;
    g_versionMinor = 0;
    g_versionText = formatVersion(g_versionMajor, g_versionMinor);
    g_bloodLevel = 5;
    g_effectsLevel = 5;
    g_itemMessages = 1;
    g_shadows = 1;
    g_weaponAutoSwitch = true;
    g_useJady = false;
    g_useHard = false;

    // Cleared first so that chat words added since the last reset do not survive it.
    g_chatCommands.clear();
    g_chatCommands.insert(QStringLiteral("/morvelk"), 0);
    g_chatCommands.insert(QStringLiteral("/zun"), 1);
    g_chatCommands.insert(QStringLiteral("/qev"), 2);
    g_chatCommands.insert(QStringLiteral("/trom"), 3);
}

// --- Game ----------------------------------------------------------------------

Game::Game(QObject *parent)
    : QObject(parent)
{
    resetGameSettings();

    // Every key of the "Game" context passes the translator once, so that a
    // missing translation shows up at start rather than in play.
    QStringList keys;
    for (int p = 0; p < PerkCount; ++p) {
        const QString name = QString::fromLatin1(g_perkNames[p]);
        keys << QStringLiteral("perk") + name;
        // Adrenalin has one description per level, perkadrenalindes1 to perkadrenalindes5,
        // matching its five levels. Every other perk has a single perk<name>des key.
        if (p == PerkAdrenalin) {
            for (int l = 1; l <= 5; ++l)
                keys << QStringLiteral("perkadrenalindes%1").arg(l);
        } else {
            keys << QStringLiteral("perk") + name + QStringLiteral("des");
        }
    }
    for (int p = 0; p < PersonCount; ++p)
        keys << QStringLiteral("personname%1").arg(p);
    for (int e = 1; e <= EpisodeCount; ++e) {
        keys << QStringLiteral("e%1name").arg(e);
        // Mission keys run from 1 to the episode's count in g_episodeMissions, secret missions
        // included, so episode 5 yields e5m1name through e5m10briefing.
        for (int m = 1; m <= g_episodeMissions[e]; ++m) {
            keys << QStringLiteral("e%1m%2name").arg(e).arg(m);
            keys << QStringLiteral("e%1m%2briefing").arg(e).arg(m);
        }
    }
    keys << QStringLiteral("survival") << QStringLiteral("survivalbriefing") << QStringLiteral("Level")
         << QStringLiteral("Experience") << QStringLiteral("Perk") << QStringLiteral("dif0")
         << QStringLiteral("dif1") << QStringLiteral("dif2") << QStringLiteral("notes eazy")
         << QStringLiteral("notes medium") << QStringLiteral("notes hard");
    for (const QString &key : keys)
        (void)tr(key);

    g_game = this;
}

Game::~Game()
{
    if (g_game == this)
        g_game = nullptr;
}

QString Game::tr(const QString &key)
{
    // translate takes a C string, and the UTF-8 bytes held in k stay alive for the whole call. A
    // key with no translation comes back unchanged.
    const QByteArray k = key.toUtf8();
    return QCoreApplication::translate("Game", k.constData());
}

bool Game::perkAvailable(int32_t characterLevel, int32_t perkPoints, const int32_t *perkLevels,
                         int32_t playerCount, int32_t perk, int32_t level)
{
    // A failed precondition returns false before any table is indexed: a null level array, no perk
    // points, or a perk outside 0..14.
    if (!perkLevels || perkPoints <= 0 || perk < 0 || perk >= PerkCount)
        return false;
    if (level < 1 || level > g_perkLevels[perk])
        return false;
    if (characterLevel < g_perkRequirements[perk][level - 1])
        return false;
    switch (perk) {
    // The three elements exclude each other: a perk of one element is available only while the
    // other two are both at level 0.
    case PerkFire:
        return perkLevels[PerkPoison] == 0 && perkLevels[PerkFreeze] == 0;
    case PerkPoison:
        return perkLevels[PerkFire] == 0 && perkLevels[PerkFreeze] == 0;
    case PerkFreeze:
        return perkLevels[PerkFire] == 0 && perkLevels[PerkPoison] == 0;
    case PerkEmpathy:
        return playerCount > 1;
    default:
        return true;
    }
}

// --- texts -------------------------------------------------------------------------

QString formatPlayTime(int64_t ms)
{
    // Partial seconds are dropped first. Example: 3725000 ms is 3725 s, which gives 1 hour, 2
    // minutes and 5 seconds, "01:02:05". 65000 ms gives "01:05".
    const int64_t s = ms / 1000;
    const int64_t hours = s / 3600;
    const int64_t minutes = (s % 3600) / 60;
    const int64_t seconds = s % 60;
    const auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours != 0)
        return QStringLiteral("%1:%2:%3").arg(two(hours), two(minutes), two(seconds));
    return QStringLiteral("%1:%2").arg(two(minutes), two(seconds));
}

QString formatVersion(int32_t major, int32_t minor)
{
    // Only the minor number is padded: (1, 5) gives "1.05" and (2, 123) gives "2.123".
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}
