/*
 * Checks the game's fixed tables and small helpers: level thresholds, the weapon kind in each
 * person's slots, episode mission order with its secret missions, the defaults that the Game
 * constructor writes into globals, play-time and version text, and the perk availability rule.
 * Every test except the constructor test calls pure lookups or static functions. That test sets
 * globals to non-default values first, so it shows the constructor overwriting them.
 */
#include "world/game.h"

#include <gtest/gtest.h>

TEST(GameTables, LevelThresholdsHaveFortySixEntries)
{
    EXPECT_EQ(LevelCount, 45);
    // The table has LevelCount + 1 entries, indexed 0 to 45, and holds 500 × i × (i + 1). For
    // example, level 45 gives 500 × 45 × 46 = 1035000.
    EXPECT_EQ(int(sizeof(g_levelThresholds) / sizeof(g_levelThresholds[0])), 46);
    for (int i = 0; i <= LevelCount; ++i)
        EXPECT_EQ(g_levelThresholds[i], 500 * i * (i + 1)) << i;
    EXPECT_EQ(g_levelThresholds[45], 1035000);
}

TEST(GameTables, WeaponSlotsOfEveryPerson)
{
    const int32_t rows[PersonCount][4] = {
        {38, 39, 40, 41}, {38, 42, 43, 44}, {38, 45, 46, 47}, {38, 48, 49, 50}, {51, 52, 53, 54}};
    for (int p = 0; p < PersonCount; ++p) {
        // Each person has five entries, and entry 0 is unused and zero. weaponSlotKind(p, s) reads
        // slot s, so person 1 slot 2 gives 42. A person outside 0 to 4 or a slot outside 1 to 4
        // gives 0.
        EXPECT_EQ(g_weaponSlotKinds[p * 5], 0);
        for (int s = 1; s <= 4; ++s)
            EXPECT_EQ(weaponSlotKind(p, s), rows[p][s - 1]) << p << " " << s;
    }
    EXPECT_EQ(weaponSlotKind(5, 1), 0);
    EXPECT_EQ(weaponSlotKind(-1, 1), 0);
    EXPECT_EQ(weaponSlotKind(0, 0), 0);
    EXPECT_EQ(weaponSlotKind(0, 5), 0);
}

TEST(GameTables, MissionOrderAndSecrets)
{
    int total = 0;
    for (int e = 1; e <= EpisodeCount; ++e) {
        // nextMission walks missionOrder and returns 0 after the last entry. An unknown episode or
        // mission gives -1.
        const QVector<int32_t> order = missionOrder(e);
        ASSERT_EQ(order.size(), g_episodeMissions[e]);
        EXPECT_EQ(order.first(), 1);
        total += order.size();
        for (int i = 0; i < order.size(); ++i)
            EXPECT_EQ(nextMission(e, order[i]), i + 1 < order.size() ? order[i + 1] : 0);
    }
    EXPECT_EQ(total, 48);
    // In episode 4 the order goes 3, 7, 4: secret mission 7 sits between 3 and 4, and mission 10
    // plays the same part in episode 5.
    EXPECT_EQ(nextMission(4, 3), 7);
    EXPECT_EQ(nextMission(4, 7), 4);
    EXPECT_EQ(nextMission(5, 4), 10);
    EXPECT_EQ(nextMission(5, 10), 5);
    EXPECT_TRUE(isSecretMission(4, 7));
    EXPECT_TRUE(isSecretMission(5, 10));
    EXPECT_FALSE(isSecretMission(5, 9));
    EXPECT_EQ(nextMission(8, 1), -1);
    EXPECT_EQ(nextMission(1, 20), -1);
    EXPECT_TRUE(missionOrder(0).isEmpty());
}

TEST(GameTables, ConstructorSetsTheDefaults)
{
    // These are set to values that differ from the defaults, so the checks below can only pass if
    // the constructor wrote them.
    g_bloodLevel = 1;
    g_useJady = true;
    Game game;
    EXPECT_EQ(g_game, &game);
    EXPECT_EQ(g_bloodLevel, 5);
    EXPECT_EQ(g_effectsLevel, 5);
    EXPECT_FALSE(g_useJady);
    EXPECT_FALSE(g_useHard);
    EXPECT_TRUE(g_weaponAutoSwitch);
    EXPECT_EQ(g_versionText, QStringLiteral("1.00"));
    EXPECT_EQ(g_chatCommands.value(QStringLiteral("/morvelk"), -1), 0);
    EXPECT_EQ(g_chatCommands.value(QStringLiteral("/trom"), -1), 3);
    EXPECT_EQ(g_chatCommands.value(QStringLiteral("/ZUN"), -1), -1);
    EXPECT_EQ(game.metaObject()->className(), QStringLiteral("Game"));
    EXPECT_EQ(Game::tr(QStringLiteral("perkfire")), QStringLiteral("perkfire"));
}

TEST(GameTables, FormatPlayTime)
{
    const struct {
        int64_t ms;
        const char *text;
    } cases[] = {{0, "00:00"},          {59999, "00:59"},      {60000, "01:00"},
                 {3599999, "59:59"},    {3600000, "01:00:00"}, {36061000, "10:01:01"},
                 {360000000, "100:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(formatPlayTime(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(GameTables, FormatVersion)
{
    // The minor number is always two digits, so 0 becomes "00".
    EXPECT_EQ(formatVersion(1, 0), QStringLiteral("1.00"));
    EXPECT_EQ(formatVersion(2, 15), QStringLiteral("2.15"));
}

TEST(GameTables, PerkAvailability)
{
    int32_t none[PerkSlots] = {};
    int32_t poisoned[PerkSlots] = {};
    poisoned[PerkPoison] = 1;
    const struct {
        int32_t level, points;
        const int32_t *perks;
        int32_t players, perk, perkLevel;
        bool ok;
    } cases[] = {
        {2, 1, none, 1, PerkFire, 1, true},
        {2, 1, poisoned, 1, PerkFire, 1, false}, // exclusive elements
        {2, 1, poisoned, 1, PerkPoison, 2, false}, // level 2 needs character level 8
        {8, 1, poisoned, 1, PerkPoison, 2, true},
        {1, 1, none, 1, PerkFire, 1, false},     // below the requirement
        {2, 0, none, 1, PerkFire, 1, false},     // no perk points
        {30, 1, none, 1, PerkEmpathy, 1, false}, // one player
        {30, 1, none, 2, PerkEmpathy, 3, true},
        {9, 1, none, 2, PerkEmpathy, 1, false},
        {45, 1, none, 1, PerkHealth, 4, false},  // health has three levels
        {45, 1, none, 1, PerkAdrenalin, 5, true},
        {31, 1, none, 1, PerkAdrenalin, 5, false},
        {45, 1, none, 1, 15, 1, false},
        {45, 1, none, 1, -1, 1, false},
        {45, 1, none, 1, PerkSpeed, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Game::perkAvailable(c.level, c.points, c.perks, c.players, c.perk, c.perkLevel), c.ok)
            << "level " << c.level << " perk " << c.perk << " at " << c.perkLevel;
}
