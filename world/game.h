#pragma once
// The fixed data of the game rules (perks, levels, persons, weapon slots,
// missions and their order, chat command words) and the settings whose
// defaults the Game object sets when it is made. The tables are constant;
// the settings are globals that console commands and "config.cfg" change.

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>
#include <cstdint>

// --- sizes -----------------------------------------------------------------
constexpr int32_t PerkCount = 15;      // perks 0..14
constexpr int32_t PerkSlots = 50;      // perk name slots and soldier perk levels
constexpr int32_t PersonCount = 5;     // persons 0..4
constexpr int32_t WeaponSlotCount = 5; // entry 0 is no slot; 1..4 are the slots
constexpr int32_t EpisodeCount = 7;
constexpr int32_t MissionSlots = 12;   // mission records per episode
constexpr int32_t MissionTableSize = 20; // [episode][mission 1..19]
constexpr int32_t LevelCount = 45;     // the highest character level
constexpr int32_t DifficultyCount = 3;
constexpr int32_t GrenadeLimit = 10;   // times the strength ammo factor

// Perk indices.
enum Perk : int32_t {
    PerkFire = 0,
    PerkPoison = 1,
    PerkFreeze = 2,
    PerkAdrenalin = 3,
    PerkRegeneration = 4,
    PerkHealth = 5,
    PerkFireRate = 6,
    PerkReload = 7,
    PerkSharpness = 8,
    PerkBonusSave = 9,
    PerkEmpathy = 10,
    PerkSpeed = 11,
    PerkStrength = 12,
    PerkNightVision = 13,
    PerkTelekinetic = 14,
};

// --- tables ------------------------------------------------------------------
// Experience needed for each level: entry i = 500 i (i + 1), entries 0..45.
extern const int32_t g_levelThresholds[LevelCount + 1];
// Perk names ("fire", ...) in 50 slots; slots 15..49 are empty.
extern const char *const g_perkNames[PerkSlots];
// Levels of each perk (5 or 3) and the character level each perk level needs.
extern const int32_t g_perkLevels[PerkCount];
extern const int32_t g_perkRequirements[PerkCount][5];

// Per-level tables, indexed by the soldier's level in that perk (0 = not taken).
extern const float g_empathyShare[4];
extern const float g_fireRateFactor[4];
extern const float g_reloadFactor[4];
extern const float g_sharpnessFactor[4];
extern const float g_bonusSaveFactor[4];
extern const float g_strengthAmmoFactor[4];
extern const float g_soldierMass[4];
extern const float g_telekinesisHoldTime[4]; // ms
extern const int32_t g_adrenalinDuration[6]; // ms
extern const int32_t g_elementDuration[6];   // ms, by the highest element level
// Item durations (ms) by item code 0..4: stimpack, invisibility, detector,
// shield, slow motion.
extern const int32_t g_itemDurations[5];

// Muzzle offset of each person (two floats).
extern const float g_muzzleOffsets[PersonCount][2];
// Gun kind of each person's weapon slot: entry person * 5 + slot; slot 0 is 0.
extern const int32_t g_weaponSlotKinds[PersonCount * WeaponSlotCount];
// The gun kind of (person, slot 1..4), 0 for anything outside the table.
int32_t weaponSlotKind(int32_t person, int32_t slot);

// Missions per episode (index 1..7; 48 in all).
extern const int32_t g_episodeMissions[EpisodeCount + 1];
// The mission after (episode, mission) in the order of play, 0 when the
// episode ends there; -1 for a mission outside the table.
int32_t nextMission(int32_t episode, int32_t mission);
// Whether (episode, mission) is a secret mission.
bool isSecretMission(int32_t episode, int32_t mission);
// The order of play of an episode (starting with mission 1); empty outside 1..7.
QVector<int32_t> missionOrder(int32_t episode);

// --- settings (defaults set by the Game constructor) ----------------------------
extern int32_t g_versionMajor;
extern int32_t g_versionMinor;
extern QString g_versionText;
extern int32_t g_bloodLevel;   // 0..5
extern int32_t g_effectsLevel; // 0..5
extern int32_t g_itemMessages;
extern int32_t g_shadows;
extern bool g_weaponAutoSwitch;
extern bool g_useJady; // the fifth person may be chosen
extern bool g_useHard; // the third difficulty may be chosen
// Chat command words (case-sensitive) to command codes 0..3.
extern QMap<QString, int32_t> g_chatCommands;
// Sets the settings above to their defaults and fills the chat command
// words, as every Game does when it is made.
void resetGameSettings();

// The Game object: made once by the client controller and kept for the whole
// run behind g_game. Its constructor sets the settings to their defaults and
// fills the chat commands; tr() translates in the context "Game".
class Game : public QObject {
    Q_OBJECT
public:
    explicit Game(QObject *parent = nullptr);
    ~Game() override;

    // The translation of a key in the context "Game", or the key itself.
    static QString tr(const QString &key);

    // Whether a soldier may take a perk at a level: it needs a perk point, a
    // perk 0..14 and one of its levels, the character level that the table
    // asks for, and the perk's own condition (one element only; empathy only
    // with more than one player). perkLevels: the soldier's 50 perk levels.
    static bool perkAvailable(int32_t characterLevel, int32_t perkPoints, const int32_t *perkLevels,
                              int32_t playerCount, int32_t perk, int32_t level);
};

extern Game *g_game;

// "mm:ss", or "h:mm:ss" (each part two digits at least) when hours are not 0.
QString formatPlayTime(int64_t ms);
// Major, ".", minor padded to two digits: formatVersion(1, 0) is "1.00".
QString formatVersion(int32_t major, int32_t minor);
