// The world resources without a window: the glow picture, and which files
// the loaders read (no texture can be made here, so every loader that runs
// reads its files; what matters is which loaders run).

#include "engine/pak.h"
#include "tests/support/test_support.h"
#include "world/clocks.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/resources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class WorldResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from empty caches with effects on and with no used kinds or persons, so
        // it chooses exactly what the loaders may read.
        clearWorldResources();
        g_effectsOn = true;
        g_map.usedKinds.clear();
        for (uint8_t &p : g_map.personInPlay)
            p = 0;
    }
    void TearDown() override
    {
        clearWorldResources();
        // The hooks go back to their defaults so that one test's lambda does not carry into the
        // next.
        g_resourceHooks = ResourceHooks();
        g_map.usedKinds.clear();
        g_effectsOn = false;
    }
};

// Returns true when any recorded read path begins with the prefix; the tests use it to check that
// no file of a name was read, whatever the extension.
bool readAny(const QString &prefix)
{
    for (const QString &p : g_resourceReads.paths)
        if (p.startsWith(prefix))
            return true;
    return false;
}

} // namespace

TEST(GlowImage, FallsFromTheCentreAsTheCubeOfTheDistance)
{
    // A 256-pixel glow with gain 1.1, measured from the centre at 128. The cases check the cubed
    // falloff, the cap at 1 and zero alpha at the radius.
    const GImage glow = makeGlowImage(256, 1.1f);
    ASSERT_EQ(glow.width(), 256);
    ASSERT_EQ(glow.height(), 256);
    const QImage &q = glow.image();
    struct Case {
        int x, y, alpha;
    };
    const Case cases[] = {
        {128, 128, 255},     // (1.1)^3 capped at 1
        {128 + 64, 128, 42}, // (0.55)^3 x 255 = 42.4
        {128, 128 - 64, 42},
        {128, 0, 0},         // distance 128 = r
        {0, 0, 0},
        {128 + 10, 128, 255}, // (0.92 x 1.1)^3 > 1
        {128 + 100, 128, int(std::pow((1.0f - 100.0f / 128.0f) * 1.1f, 3.0f) * 255.0f)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(qAlpha(q.pixel(c.x, c.y)), c.alpha) << c.x << ", " << c.y;
        // Only alpha varies; the colour of every pixel is white.
        EXPECT_EQ(QColor(q.pixel(c.x, c.y)).rgb() & 0xffffff, 0xffffffu);
    }
    // A zero size gives a null image, and a one-pixel glow is fully clear.
    EXPECT_TRUE(makeGlowImage(0, 1.1f).isNull());
    EXPECT_EQ(qAlpha(makeGlowImage(1, 1.0f).image().pixel(0, 0)), 0);
}

TEST(ConeImage, IsWhiteLightInsideTheConeAndClearEverywhereElse)
{
    // A 256 by 128 cone whose axis runs along row 64, with the narrow end on the left, where the
    // cases find the brightest light.
    const GImage cone = makeConeImage(256, 128);
    ASSERT_EQ(cone.width(), 256);
    ASSERT_EQ(cone.height(), 128);
    const QImage &q = cone.image();
    const auto alpha = [&](int x, int y) { return qAlpha(q.pixel(x, y)); };
    // Only light: every pixel white, so that drawn additively it can only brighten.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(q.pixel(x, y) & 0xffffffu, 0xffffffu) << x << ", " << y;
    // No edge of the picture shows: its border is clear.
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(alpha(x, 0), 0) << x;
        EXPECT_EQ(alpha(x, 127), 0) << x;
    }
    for (int y = 0; y < 128; ++y) {
        EXPECT_EQ(alpha(0, y), 0) << y;
        EXPECT_EQ(alpha(255, y), 0) << y;
    }
    // Bright on the axis, fading with the distance and toward the sides;
    // clear beside the narrow end.
    EXPECT_GT(alpha(60, 64), 150);
    EXPECT_GT(alpha(60, 64), alpha(200, 64));
    EXPECT_GT(alpha(200, 64), 20);
    EXPECT_GT(alpha(200, 64), alpha(200, 20));
    EXPECT_EQ(alpha(40, 20), 0);
    EXPECT_EQ(alpha(40, 108), 0);
    // A cone one pixel wide gives a null image.
    EXPECT_TRUE(makeConeImage(1, 128).isNull());
}

TEST_F(WorldResources, NothingLoadsWhileEffectsAreOff)
{
    // Every loader is called directly, with persons and kinds set, to show that the effects switch
    // gates each one and not only the map load.
    g_effectsOn = false;
    g_map.usedKinds = {QStringLiteral("alien"), QStringLiteral("gecko")};
    g_resourceHooks.personsInPlay = [](uint8_t *p) { p[0] = p[4] = 1; };
    const uint8_t all[PersonFamilyCount] = {1, 1, 1, 1, 1};
    // The map load still reports success while effects are off.
    EXPECT_TRUE(loadMapResources());
    for (int p = 0; p < PersonFamilyCount; ++p)
        loadPersonSheet(p);
    for (int f = 0; f < CreatureFamilyCount; ++f)
        loadCreatureSheet(f);
    loadGunTextures(all);
    loadGrenadeTexture();
    loadItemTextures();
    loadElementTextures();
    loadEffectTextures();
    loadStampImages();
    loadPersonPortraits();
    loadCursorTextures();
    loadMetalSphere();
    loadSounds();
    buildLightSprites();
    EXPECT_EQ(g_resourceReads.files, 0) << g_resourceReads.paths.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(g_sphereArt.glow.isNull());
}

TEST_F(WorldResources, AMapLoadsItsPersonsAndUsedKindsOnly)
{
    // Only the piro is in play, and one of the two used kinds names no family.
    g_resourceHooks.personsInPlay = [](uint8_t *p) { p[1] = 1; };
    g_map.usedKinds = {QStringLiteral("spider"), QStringLiteral("nothing")};
    EXPECT_TRUE(loadMapResources());
    EXPECT_EQ(g_map.personInPlay[1], 1);
    EXPECT_EQ(g_map.personInPlay[0], 0);
    // Each loaded family costs two files; for the spider they are its sheet and its mask.
    EXPECT_EQ(g_resourceReads.family(QStringLiteral("piro")), 2);
    EXPECT_EQ(g_resourceReads.family(QStringLiteral("spider")), 2);
    EXPECT_EQ(g_resourceReads.family(QStringLiteral("mercenary")), 0);
    EXPECT_EQ(g_resourceReads.family(QStringLiteral("alien")), 0);
    EXPECT_TRUE(g_resourceReads.paths.contains(QStringLiteral("textures/units/spider.jpg")));
    EXPECT_TRUE(g_resourceReads.paths.contains(QStringLiteral("textures/units/spiderMask.jpg")));
    // The piro's guns and the disk they fire; the portraits of all persons.
    for (const char *gun : {"ak", "flamethrower", "reaper", "bfg", "disk"})
        EXPECT_TRUE(g_resourceReads.paths.contains(QStringLiteral("textures/weapons/%1.jpg").arg(QLatin1String(gun)))) << gun;
    EXPECT_FALSE(readAny(QStringLiteral("textures/weapons/gauss")));
    // Ten portrait files are read, although only the piro is in play.
    EXPECT_EQ(g_resourceReads.family(QStringLiteral("portraits")), 10);
    EXPECT_GT(g_resourceReads.family(QStringLiteral("items")), 0);
    EXPECT_GT(g_resourceReads.family(QStringLiteral("effects")), 0);
    EXPECT_GT(g_resourceReads.family(QStringLiteral("elements")), 0);
    EXPECT_EQ(g_resourceReads.family(QStringLiteral("grenade")), 2);
    EXPECT_EQ(g_resourceReads.family(QStringLiteral("stamps")), 2);
}

TEST_F(WorldResources, AnEmptyUseListLoadsNoCreatureSheet)
{
    // With one person and no used kind, other files load but every creature family reads zero
    // files.
    g_resourceHooks.personsInPlay = [](uint8_t *p) { p[0] = 1; };
    EXPECT_TRUE(loadMapResources());
    EXPECT_GT(g_resourceReads.files, 0);
    for (int f = 0; f < CreatureFamilyCount; ++f)
        EXPECT_EQ(g_resourceReads.family(QLatin1String(creatureFamilyName(f))), 0) << creatureFamilyName(f);
    EXPECT_FALSE(readAny(QStringLiteral("textures/units/gecko")));
}

TEST_F(WorldResources, TheAkDoesNotLoadForJadyAlone)
{
    // With jady alone, her own weapons and shots are read but the ak is not.
    const uint8_t jady[PersonFamilyCount] = {0, 0, 0, 0, 1};
    loadGunTextures(jady);
    EXPECT_FALSE(g_resourceReads.paths.contains(QStringLiteral("textures/weapons/ak.jpg")));
    for (const char *file : {"sword", "grenadeLauncher", "surikenLauncher", "shocker", "capsule", "suriken"})
        EXPECT_TRUE(g_resourceReads.paths.contains(QStringLiteral("textures/weapons/%1.jpg").arg(QLatin1String(file))))
            << file;
    const uint8_t shaft[PersonFamilyCount] = {0, 0, 0, 1, 0};
    // Reads accumulate across both calls, and the first call read no ak, so the ak found now came
    // from the shaft's load.
    loadGunTextures(shaft);
    EXPECT_TRUE(g_resourceReads.paths.contains(QStringLiteral("textures/weapons/ak.jpg")));
}

TEST_F(WorldResources, EveryFileALoaderReadsIsGenerated)
{
    // The generated archive holds every file the loaders ask for.
    ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
    // Every person and every creature family is marked, so the loaders ask for their whole file
    // set.
    g_resourceHooks.personsInPlay = [](uint8_t *p) {
        for (int i = 0; i < PersonFamilyCount; ++i)
            p[i] = 1;
    };
    for (int f = 0; f < CreatureFamilyCount; ++f)
        g_map.usedKinds.insert(QLatin1String(creatureFamilyName(f)));
    loadMapResources();
    loadCursorTextures();
    loadMetalSphere();
    QStringList all = g_resourceReads.paths;
    // Sounds load only with a device; list them from the table instead.
    for (const char *s : {"reload", "akFire", "explosion", "shield", "box", "manDie4", "womanDie1", "geckoDie",
                          "spawnerDie", "flamethrowerFire2", "akHit3", "grenade2"})
        all << QStringLiteral("sound/%1.ogg").arg(QLatin1String(s));
    // The lower bound on the count catches a list that comes out short; each path must then read
    // from the archive, and a failure names that path.
    EXPECT_GT(all.size(), 140);
    for (const QString &path : all) {
        QByteArray bytes;
        EXPECT_TRUE(readGameFile(path, bytes)) << path.toStdString();
    }
    // The archive opened in this test is closed here, because the fixture's teardown does not
    // close it.
    closeAllPaks();
}
