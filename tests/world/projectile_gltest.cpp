// The draw passes of projectiles and held guns, read back from a render
// target: trails lie behind the shot along its flight, sprites sit on it,
// the Lighting's flash sits at the turned hand, and empty pictures draw
// nothing.

#include "tests/world/draw_glfixture.h"
#include "world/clocks.h"
#include "world/geometry.h"
#include "world/gun.h"
#include "world/gunfx.h"
#include "world/harness.h"
#include "world/item.h"
#include "world/projectilekinds.h"
#include "world/trooper.h"
#include "world/trooperrestore.h"

#include <gtest/gtest.h>

namespace {

class ShotDrawTest : public WorldDrawGLTest {
protected:
    void resetGlobals() override { g_shotArt = ShotArt(); }

    // The red level at x to the right and y upward from the centre, pixels.
    int red(int dx, int dy) { return pixel(dx, dy).r; }
};

} // namespace

TEST_F(ShotDrawTest, BulletTrailLiesBehindItAlongItsFlight)
{
    Bullet *b = spawnShot<Bullet>(0, 100 * Cell, 100 * Cell, 0.0f);
    ASSERT_NE(b, nullptr);
    b->flown = 10 * Cell;
    begin(2.0f);
    b->draw();
    EXPECT_EQ(red(-10, 0), 0) << "no picture, no trail";

    g_itemArt.light = solid(255, 255, 255);
    begin(2.0f);
    b->draw();
    EXPECT_GT(red(-10, 0), 60);  // 5 cells behind
    EXPECT_EQ(red(6, 0), 0);     // ahead
    EXPECT_EQ(red(-10, 4), 0);   // beside
    EXPECT_EQ(red(-24, 0), 0);   // beyond the flown distance

    // Turned to fly upward, the trail lies below it.
    b->heading = Pi / 2.0f;
    begin(2.0f);
    b->draw();
    EXPECT_GT(red(0, -10), 60);
    EXPECT_EQ(red(-10, 0), 0);
}

TEST_F(ShotDrawTest, SpritesSitOnTheShot)
{
    Rocket *r = spawnShot<Rocket>(0, 100 * Cell, 100 * Cell, 0.0f);
    Disk *d = spawnShot<Disk>(0, 100 * Cell, 110 * Cell, 0.0f);
    begin(2.0f);
    r->draw();
    d->draw();
    EXPECT_EQ(red(0, 0), 0);

    g_shotArt.rocket = solid(255, 0, 0);
    g_shotArt.disk = solid(255, 0, 0);
    begin(2.0f);
    r->draw();
    EXPECT_EQ(red(0, 0), 255);
    EXPECT_EQ(red(8, 0), 0);
    begin(2.0f);
    d->draw();
    EXPECT_EQ(red(0, 0), 255);
}

TEST_F(ShotDrawTest, LightingFlashSitsAtTheTurnedHand)
{
    Trooper *t = createSoldier(1, 3, GColor(1, 1, 1, 1), nullptr);
    t->setPosition(100 * Cell, 100 * Cell);
    ASSERT_TRUE(t->giveGun(4));
    Gun *lighting = t->slotWeapon(4);
    ASSERT_NE(lighting, nullptr);
    t->heading = Pi / 2.0f;
    begin(0.5f);
    lighting->drawHeldFlash();
    EXPECT_EQ(red(0, 3), 0);

    // The hand is 6.56 cells ahead and 2.18 to the side; turned up it lies
    // at (-2.18, 6.56) cells, the flash 20 cells around it.
    g_itemArt.light = solid(255, 255, 255);
    begin(0.5f);
    lighting->drawHeldFlash();
    EXPECT_GT(red(-1, 12), 0);
    EXPECT_EQ(red(0, -9), 0);
}
