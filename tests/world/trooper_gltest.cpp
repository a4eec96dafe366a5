// The draw passes of the soldier and the items, read back from a render
// target: sprites, the blink, the glow, invisibility, the death and sword
// frames and the flashlight cone; empty pictures draw nothing.

#include "tests/world/draw_glfixture.h"
#include "world/clocks.h"
#include "world/geometry.h"
#include "world/gun.h"
#include "world/harness.h"
#include "world/item.h"
#include "world/objectfactory.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

class DrawTest : public WorldDrawGLTest {
protected:
    void SetUp() override
    {
        WorldDrawGLTest::SetUp();
        g_effectsOn = true;
    }

    void resetGlobals() override
    {
        g_trooperArt = TrooperArt();
        g_effectsOn = false;
    }

    // Clears the target and puts the drawing origin at its centre, 2 pixels
    // per cell, y upward.
    void begin() { WorldDrawGLTest::begin(2.0f); }

    Trooper *soldier(int32_t person)
    {
        Trooper *t = createSoldier(1, person, GColor(1, 1, 1, 1), nullptr);
        t->setPosition(100 * Cell, 100 * Cell);
        return t;
    }
};

TEST_F(DrawTest, ItemsDrawTheirSpriteOnlyWhenPlacedAndWithAPicture)
{
    g_itemArt.aid = solid(255, 0, 0);
    Item *aid = itemById(createObject(KindAid)->id);
    aid->heading = 0.0f;
    begin();
    aid->draw(); // not placed
    EXPECT_EQ(pixel(0, 0).r, 0);

    aid->setPosition(50 * Cell, 50 * Cell);
    begin();
    aid->draw();
    EXPECT_EQ(pixel(0, 0).r, 255);
    EXPECT_EQ(pixel(3, 3).r, 255);  // half-size 2.4 cells = 4.8 px
    EXPECT_EQ(pixel(7, 0).r, 0);

    // The last 4000 ms of a lifetime blink.
    aid->lifetime = 3000;
    begin();
    aid->draw();
    EXPECT_NEAR(pixel(0, 0).r, 255 * 0.82, 4);
    EXPECT_LT(aid->alpha, 1.0f);

    // The glow over it.
    g_itemArt.light = solid(255, 255, 255);
    begin();
    aid->drawOver();
    EXPECT_EQ(pixel(10, 0).g, 255); // half-size 3 x 2.4 cells = 14.4 px

    Item *plain = itemById(createObject(KindAid)->id);
    plain->texture = GTexture();
    plain->setPosition(50 * Cell, 50 * Cell);
    begin();
    plain->draw();
    plain->drawUnder();
    EXPECT_EQ(pixel(0, 0).r, 0);
}

TEST_F(DrawTest, BonusItemsDrawCoronaAndIcon)
{
    g_itemArt.bonus = solid(0, 0, 255);
    g_itemArt.corona = solid(255, 255, 255);
    g_itemArt.icons[ItemShield] = solid(0, 255, 0);
    Item *shield = itemById(createObject(KindShield)->id);
    shield->setPosition(50 * Cell, 50 * Cell);
    shield->height = 0.0f;
    begin();
    shield->draw();
    const Rgb centre = pixel(0, 0);
    EXPECT_EQ(centre.g, 255); // the icon on top
    EXPECT_EQ(centre.r, 0);
    const Rgb ring = pixel(8, 0); // corona half-size 2.4 x 4.8 px
    EXPECT_EQ(ring.r, 255);       // corona colour (1, 0.8, 1)
    EXPECT_NEAR(ring.g, 204, 2);
}

TEST_F(DrawTest, TheSoldierDrawsWalkDeathAndSwordFrames)
{
    for (int set = 0; set < 3; ++set) {
        for (int f = 0; f < 32; ++f)
            g_trooperArt.frames[4][set][f] = solid(set == 0 ? 255 : 0, set == 1 ? 255 : 0, set == 2 ? 255 : 0);
    }
    Trooper *t = soldier(4);
    begin();
    t->draw();
    EXPECT_EQ(pixel(0, 0).r, 255);
    EXPECT_EQ(pixel(18, 0).r, 255); // 9.6 cells
    EXPECT_EQ(pixel(21, 0).r, 0);

    t->pickUp(itemById(createObject(KindInvisibility)->id)->id);
    begin();
    t->draw();
    EXPECT_NEAR(pixel(0, 0).r, 128, 2);
    t->itemCount = 0;

    ASSERT_TRUE(t->giveGun(1));
    ASSERT_EQ(t->selectedGun()->kind, KindSword);
    t->firing = true;
    begin();
    t->draw();
    EXPECT_EQ(pixel(0, 0).b, 255);
    EXPECT_EQ(pixel(-25, 0).b, 255); // 1.3 times larger, moved one cell back
    EXPECT_EQ(pixel(24, 0).b, 0);

    t->killed(nullptr);
    begin();
    t->draw();
    EXPECT_EQ(pixel(0, 0).g, 255);
}

TEST_F(DrawTest, TheFlashlightLightsAheadOnlyWhileHeLives)
{
    g_trooperArt.lightCone = solid(255, 255, 255);
    Trooper *t = soldier(0);
    t->heading = 0.0f;
    begin();
    t->drawOver();
    EXPECT_EQ(pixel(20, 0).r, 0); // off
    t->flashlight = true;
    begin();
    t->drawOver();
    EXPECT_EQ(pixel(20, 0).r, 255);
    EXPECT_EQ(pixel(20, 30).r, 255);
    EXPECT_EQ(pixel(-20, 0).r, 0);
    EXPECT_EQ(pixel(2, 0).r, 0); // starts 2 cells ahead

    t->heading = Pi;
    begin();
    t->drawOver();
    EXPECT_EQ(pixel(-20, 0).r, 255);
    EXPECT_EQ(pixel(20, 0).r, 0);

    t->killed(nullptr); // a dead soldier's light is out
    begin();
    t->drawOver();
    EXPECT_EQ(pixel(-20, 0).r, 0);
}

TEST_F(DrawTest, NightVisionPulsesInTheFirstSecondOfThree)
{
    g_trooperArt.light = solid(255, 255, 255);
    Trooper *t = soldier(0);
    t->footprint = 1; // a glow of 4 cells (8 px)
    t->perkLevel[PerkNightVision] = 1;
    g_gameTime = 1500;
    begin();
    t->drawOver();
    EXPECT_EQ(pixel(6, 0).r, 255);
    EXPECT_EQ(pixel(12, 0).r, 0);
    g_gameTime = 3500; // the pulse at its height: 72 cells
    begin();
    t->drawOver();
    EXPECT_EQ(pixel(12, 0).r, 255);
    EXPECT_EQ(pixel(30, 30).r, 255);
}

} // namespace
