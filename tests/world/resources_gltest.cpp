// The world resources through real map loads with a GL context and a sound
// device: loaded once per run, cut into the right frames, stamps and light
// sprites rebuilt per map without reading files again.

#include "engine/console.h"
#include "engine/pak.h"
#include "engine/painter.h"
#include "engine/sound.h"
#include "tests/support/gl_setup.h"
#include "tests/support/test_support.h"
#include "world/barrel.h"
#include "world/box.h"
#include "world/clocks.h"
#include "world/gunfx.h"
#include "world/item.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/resources.h"
#include "world/trooper.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace {

class MapResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context must be current before any texture is made, and the archive must be open
        // before any file is read; both are asserted, so a missing display or data file stops the
        // test here.
        ASSERT_TRUE(gl.makeCurrent());
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
        sound = std::make_unique<SoundSystem>();
        // Clearing and then installing gives every test empty caches, so the read counts checked
        // below start from this test's own loads.
        clearWorldResources();
        installWorldResources();
        g_effectsOn = true;
        g_frameTime = TickPeriod;
        persons = {0, 0, 0, 0, 0};
        // The hook copies the fixture's persons array into the map's per-family flags at load
        // time, so a test picks which person sheets load by setting persons before g_map.load.
        g_resourceHooks.personsInPlay = [this](uint8_t *p) {
            for (int i = 0; i < PersonFamilyCount; ++i)
                p[i] = persons[size_t(i)];
        };
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse. The hooks go back to their defaults so the lambda holding this
        // does not outlive the fixture, and resources are cleared before the context is released.
        g_map.unload();
        g_mapHooks = MapHooks();
        g_resourceHooks = ResourceHooks();
        clearWorldResources();
        sound.reset();
        g_effectsOn = false;
        closeAllPaks();
        gl.doneCurrent();
    }

    static void writeMap(const QString &name, const QStringList &uses)
    {
        // A minimal 64 by 48 map whose use elements name the creature kinds it needs; an unknown
        // name such as nobody is accepted and reads no file.
        QByteArray xml = "<map><settings width=\"64\" height=\"48\" texture=\"textures/test/ground.jpg\"/>";
        for (const QString &u : uses)
            xml += "<use name=\"" + u.toLatin1() + "\"/>";
        xml += "</map>";
        testsupport::writeFile(QStringLiteral("maps/%1.map").arg(name), xml);
    }

    static void expectRect(const GTexture &t, float u, float v, float du, float dv, const char *what)
    {
        // Reads the origin from the first vertex's u and v, the height from the second vertex's v
        // and the width from the third vertex's u. A flipped image gives a negative height, as the
        // stimpack icon does.
        const float *c = t.texCoords();
        EXPECT_NEAR(c[0], u, 1e-5) << what;
        EXPECT_NEAR(c[1], v, 1e-5) << what;
        EXPECT_NEAR(c[4] - c[0], du, 1e-5) << what;
        EXPECT_NEAR(c[3] - c[1], dv, 1e-5) << what;
    }

    testsupport::OffscreenGl gl;
    std::unique_ptr<SoundSystem> sound;
    // One flag per person family; index 0 is the mercenary and index 4 is jady, as the first
    // test's reads show.
    std::array<uint8_t, 5> persons{};
};

} // namespace

TEST_F(MapResources, ASecondMapWithTheSamePersonsAndKindsReadsNoFile)
{
    // Sounds load only with a device, and the count of 42 sound reads below depends on them.
    ASSERT_TRUE(sound->hasDevice());
    persons = {1, 0, 0, 0, 1};
    writeMap(QStringLiteral("first"), {QStringLiteral("alien"), QStringLiteral("gecko")});
    writeMap(QStringLiteral("second"), {QStringLiteral("gecko"), QStringLiteral("alien"), QStringLiteral("nobody")});
    writeMap(QStringLiteral("third"), {QStringLiteral("alien"), QStringLiteral("bat")});

    ASSERT_TRUE(g_map.load(QStringLiteral("first")));
    const ResourceReads first = g_resourceReads;
    // On the first load each person in play costs two files, the alien two and the gecko four; the
    // bat is not used, so none of its files are read.
    EXPECT_EQ(first.family(QStringLiteral("sounds")), 42);
    EXPECT_EQ(first.family(QStringLiteral("mercenary")), 2);
    EXPECT_EQ(first.family(QStringLiteral("jady")), 2);
    EXPECT_EQ(first.family(QStringLiteral("alien")), 2);
    EXPECT_EQ(first.family(QStringLiteral("gecko")), 4); // both sheets
    EXPECT_EQ(first.family(QStringLiteral("bat")), 0);
    EXPECT_FALSE(g_weaponSounds.akFire.isEmpty());
    EXPECT_FALSE(g_creatureArt[FamilyGecko].death.isEmpty());
    EXPECT_FALSE(g_trooperArt.womanDie[3].isEmpty());
    EXPECT_FALSE(g_boxArt.sound.isEmpty());
    EXPECT_FALSE(g_creatureArt[FamilyAlien].corpse.isNull());
    EXPECT_FALSE(g_stamps.persons[4].isNull());
    EXPECT_TRUE(g_stamps.persons[2].isNull());
    EXPECT_FALSE(g_lightSprites.glow.isNull());
    EXPECT_TRUE(g_itemArt.light.sharesDataWith(g_lightSprites.glow));
    // The flashlight only adds light.
    EXPECT_TRUE(g_trooperArt.lightCone.sharesDataWith(g_lightSprites.cone));
    EXPECT_EQ(g_trooperArt.lightCone.mode(), 4);

    ASSERT_TRUE(g_map.load(QStringLiteral("second")));
    // The second map has the same persons and the same kinds in another order, plus an unknown
    // one. The total stays equal, and on failure the message lists the extra paths that were read.
    EXPECT_EQ(g_resourceReads.files, first.files) << g_resourceReads.paths.mid(first.files).join(QLatin1Char(' ')).toStdString();
    // Per-map textures are built again from the kept images.
    EXPECT_FALSE(g_creatureArt[FamilyGecko].corpse.isNull());
    EXPECT_FALSE(g_stamps.crater.isNull());
    EXPECT_FALSE(g_lightSprites.ray.isNull());

    // A new kind reads its own sheet only.
    ASSERT_TRUE(g_map.load(QStringLiteral("third")));
    // Only the bat's two files are added on top of the first map's count.
    EXPECT_EQ(g_resourceReads.files, first.files + 2);
    EXPECT_EQ(g_resourceReads.family(QStringLiteral("bat")), 2);
    EXPECT_TRUE(g_creatureArt[FamilyGecko].corpse.isNull()); // not used here

    // The unload drops the per-map textures; the families stay.
    g_map.unload();
    EXPECT_TRUE(g_stamps.blood.isNull());
    EXPECT_TRUE(g_creatureArt[FamilyAlien].corpse.isNull());
    EXPECT_TRUE(g_lightSprites.glow.isNull());
    EXPECT_TRUE(g_itemArt.light.isNull());
    EXPECT_FALSE(g_creatureArt[FamilyAlien].frames[0][0].isNull());
}

TEST_F(MapResources, EffectsOffLoadsNothingAtAll)
{
    // With effects off, even a map with all five persons and the start-up loaders read no file and
    // leave every handle empty.
    g_effectsOn = false;
    persons = {1, 1, 1, 1, 1};
    writeMap(QStringLiteral("quiet"), {QStringLiteral("alien")});
    ASSERT_TRUE(g_map.load(QStringLiteral("quiet")));
    loadCursorTextures();
    loadMetalSphere();
    EXPECT_EQ(g_resourceReads.files, 0);
    EXPECT_TRUE(g_weaponSounds.akFire.isEmpty());
    EXPECT_TRUE(g_creatureArt[FamilyAlien].frames[0][0].isNull());
    EXPECT_TRUE(g_groundTarget.isNull());
}

TEST_F(MapResources, SheetsAreCutIntoTheirFrames)
{
    persons = {0, 0, 0, 0, 1};
    writeMap(QStringLiteral("zoo"), {QStringLiteral("zombie"), QStringLiteral("medusa"), QStringLiteral("gecko"),
                                     QStringLiteral("scorp"), QStringLiteral("alien"), QStringLiteral("bug")});
    ASSERT_TRUE(g_map.load(QStringLiteral("zoo")));

    const CreatureArt &alien = g_creatureArt[FamilyAlien];
    EXPECT_EQ(alien.frameCount[0], 32);
    EXPECT_EQ(alien.frameCount[2], 32);
    // Alien sheets are a 16 by 8 grid. Frame 17 sits at column 17 % 16 = 1, row 17 / 16 = 1. The
    // death set starts four rows down, so its frame 31 is at column 15, row 4 + 1 = 5.
    expectRect(alien.frames[0][17], 1.0f / 16, 1.0f / 8, 1.0f / 16, 1.0f / 8, "alien frame 17");
    expectRect(alien.frames[2][31], 15.0f / 16, 5.0f / 8, 1.0f / 16, 1.0f / 8, "alien death frame 31");
    // Frame 5 of set 0 and frame 5 of set 2 are one texture.
    EXPECT_TRUE(alien.frames[0][5].sharesDataWith(alien.frames[2][5]));
    EXPECT_EQ(alien.stampImage.width(), 128);

    // The zombie's first set: smaller rectangles at the same corners.
    const CreatureArt &zombie = g_creatureArt[FamilyZombie];
    expectRect(zombie.frames[0][18], 2.0f / 16, 1.0f / 8, 0.0425f, 0.085f, "zombie frame 18");
    expectRect(zombie.frames[1][18], 2.0f / 16, 3.0f / 8, 1.0f / 16, 1.0f / 8, "zombie set 1 frame 18");

    // The medusa: 12 frames of row 2, then 10 more counted from frame 12.
    const CreatureArt &medusa = g_creatureArt[FamilyMedusa];
    EXPECT_EQ(medusa.frameCount[1], 12);
    EXPECT_EQ(medusa.frameCount[2], 10);
    // Medusa rows are a quarter high. Set 2 frame 9 is sheet frame 12 + 9 = 21, which is column 5
    // on the following row, giving v = 0.75.
    expectRect(medusa.frames[1][11], 11.0f / 16, 0.5f, 1.0f / 16, 0.25f, "medusa set 1 frame 11");
    expectRect(medusa.frames[2][0], 12.0f / 16, 0.5f, 1.0f / 16, 0.25f, "medusa set 2 frame 0");
    expectRect(medusa.frames[2][9], 5.0f / 16, 0.75f, 1.0f / 16, 0.25f, "medusa set 2 frame 9");

    // The scorp's third set runs over 34 frames.
    expectRect(g_creatureArt[FamilyScorp].frames[2][33], 1.0f / 16, 6.0f / 8, 1.0f / 16, 1.0f / 8, "scorp 33");

    // The gecko's sequence from its second sheet: 0..11, back from 11, 0..31.
    const CreatureArt &gecko = g_creatureArt[FamilyGecko];
    // The second sheet is an 8 by 4 grid read through a 64-entry sequence, and its frames are
    // textures separate from the first sheet's.
    EXPECT_EQ(gecko.frameCount[2], 64);
    EXPECT_EQ(gecko.stampImage.width(), 256);
    const GTexture &second = gecko.frames[2][0];
    EXPECT_FALSE(second.sharesDataWith(gecko.frames[0][0]));
    const int expected[] = {0, 5, 11, 11, 11, 10, 10, 6, 0, 0, 31};
    const int entries[] = {0, 5, 11, 12, 13, 14, 15, 22, 31, 32, 63};
    for (size_t k = 0; k < sizeof entries / sizeof entries[0]; ++k) {
        const int frame = expected[k];
        // Each expected sheet frame maps to column frame % 8 and row frame / 8 of the 8 by 4 grid;
        // entry 63 gives frame 31 at (7/8, 3/4).
        expectRect(gecko.frames[2][entries[k]], float(frame % 8) / 8, float(frame / 8) / 4, 0.125f, 0.25f, "gecko");
    }
    expectRect(gecko.frames[1][0], 0.0f, 0.5f, 0.125f, 0.125f, "gecko set 1");

    // The corpses: alpha-tested for alien, zombie and spider.
    EXPECT_EQ(alien.corpse.mode(), 1);
    EXPECT_EQ(zombie.corpse.mode(), 1);
    EXPECT_EQ(medusa.corpse.mode(), 2);

    // Jady's three sets go to the soldier's frames.
    expectRect(g_trooperArt.frames[4][2][16], 0.0f, 5.0f / 8, 1.0f / 16, 1.0f / 8, "jady swing 16");
    // No mercenary is in play on this map, so set 0 of the soldier frames stays null.
    EXPECT_TRUE(g_trooperArt.frames[0][0][0].isNull());

    // Portraits, items, guns, effects.
    expectRect(g_portraits.face[0], 0.058f, 0.058f, 0.765f, 0.765f, "mercenary face");
    expectRect(g_portraits.face[2], 0.23f, 0.0f, 0.469f, 0.469f, "shooter face");
    EXPECT_TRUE(g_portraits.face[3].sharesDataWith(g_portraits.image[3]));
    expectRect(g_itemArt.icons[0], 0.0f, 1.0f, 1.0f, -1.0f, "stimpack upside down");
    expectRect(g_itemArt.icons[2], 0.0f, 0.0f, 1.0f, 1.0f, "detector");
    EXPECT_FALSE(g_itemArt.weapons[13].isNull()); // sword
    EXPECT_TRUE(g_itemArt.weapons[0].isNull());   // no ak for jady alone
    EXPECT_FALSE(g_shotArt.suriken.isNull());
    EXPECT_TRUE(g_shotArt.rocket.isNull());
    // Explosion frame 6 on a 4 by 4 grid is column 6 % 4 = 2, row 6 / 4 = 1, so (0.5, 0.25).
    expectRect(g_effectArt.rocketBlow[6], 0.5f, 0.25f, 0.25f, 0.25f, "explosion frame 6");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(g_effectArt.fire[i].isNull()) << i;
    EXPECT_EQ(g_effectArt.flash.mode(), 4);
    EXPECT_FALSE(g_barrelArt.texture.isNull());
    EXPECT_FALSE(g_boxArt.image.isNull());

    // The start-up sets.
    loadCursorTextures();
    loadMetalSphere();
    // Cursor frame 9 on an 8 by 4 grid is column 9 % 8 = 1, row 9 / 8 = 1, so (0.125, 0.25).
    expectRect(g_cursorArt.frames[9], 0.125f, 0.25f, 0.125f, 0.25f, "cursor frame 9");
    EXPECT_FALSE(g_cursorArt.segment.isNull());
    expectRect(g_sphereArt.middle, 0.49f, 0.0f, 0.02f, 1.0f, "sphere middle");
    EXPECT_EQ(g_sphereArt.glow.mode(), 4);
    EXPECT_EQ(g_sphereArt.left.mode(), 2);
    EXPECT_FLOAT_EQ(g_sphereArt.table[31], 0.68f);
    EXPECT_FALSE(g_sphereArt.metal.isNull());
}

// A damaged or empty sound file in the game's data is named on the console,
// stays silent, and a fight that would play it goes on.
TEST_F(MapResources, ASoundFileThatDoesNotLoadIsToldAndStaysSilent)
{
    ASSERT_TRUE(sound->hasDevice());
    // Only the broken archive is open, so loadSounds finds its damaged explosion file and its
    // empty box file.
    closeAllPaks();
    ASSERT_TRUE(testsupport::writeZip(QStringLiteral("broken.pak"),
                                      {{QStringLiteral("sound/explosion.ogg"), QByteArray("OggS and then nothing")},
                                       {QStringLiteral("sound/box.ogg"), QByteArray()}}));
    ASSERT_TRUE(openPak(QStringLiteral("broken.pak")));
    Console console;
    loadSounds();
    EXPECT_TRUE(g_weaponSounds.explosion.isEmpty());
    EXPECT_TRUE(g_boxArt.sound.isEmpty());
    // Each failure gets its own console line, indented by three spaces; on failure the whole
    // console is printed.
    EXPECT_TRUE(console.lines.contains(QStringLiteral("   cannot load sound/explosion.ogg"))) << console.lines.join('\n').toStdString();
    EXPECT_TRUE(console.lines.contains(QStringLiteral("   cannot load sound/box.ogg")));
    // Playing an empty sound returns no voice instead of playing anything.
    EXPECT_EQ(sound->playSound(g_weaponSounds.explosion, 1.0f), nullptr);
}
