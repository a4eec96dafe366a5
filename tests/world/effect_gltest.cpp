// Effects drawn with the generated pictures: every kind that draws puts
// pixels at its own spot; the kinds that draw nothing themselves show
// through what they emit, and the crater and the landing blood through the
// ground picture they are stamped into.

#include "engine/pak.h"
#include "engine/painter.h"
#include "tests/engine/painter_glfixture.h"
#include "tests/support/test_support.h"
#include "world/box.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/effectkinds.h"
#include "world/game.h"
#include "world/gunfx.h"
#include "world/harness.h"
#include "world/map.h"
#include "world/resources.h"
#include "world/worldfx.h"

#include <GL/gl.h>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int Size = 256;         // pixels of the picture
constexpr float PixelsPerCell = 4; // the picture shows 64 x 64 cells
constexpr int32_t Cell = 65536;
constexpr int32_t SpotX = 64 * Cell, SpotY = 64 * Cell; // the middle of the picture

struct Lit {
    int count = 0;
    int near = 0;       // within the radius of the spot
    double cx = 0, cy = 0; // centroid in cells from the spot (y upward)
};

class EffectPictures : public GfxGLTest {
protected:
    void SetUp() override
    {
        GfxGLTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
        world = std::make_unique<WorldHarness>(128, 128, 1);
        g_effectsOn = true;
        g_effectsLevel = 5;
        g_frameTime = TickPeriod;
        clearWorldResources();
        resetEffectPool();
        installEffects();
        // Pictures made for the screen, before any target is bound.
        loadEffectTextures();
        loadElementTextures();
        loadStampImages();
        ASSERT_FALSE(g_effectArt.flash.isNull());
        ASSERT_FALSE(g_boxArt.texture.isNull());
        screen = GTexture(Size, Size, 0);
        ASSERT_FALSE(screen.isNull());
    }

    void TearDown() override
    {
        resetEffectPool();
        g_stampGround = false;
        GPainter().setTarget(GTexture::nullTexture());
        screen.clear();
        releaseStampTextures();
        ground.clear();
        clearWorldResources();
        world.reset();
        g_effectMaker = nullptr;
        g_worldFx = nullptr;
        g_mapHooks = MapHooks();
        g_effectsOn = false;
        closeAllPaks();
        gl.doneCurrent();
    }

    // World units to the target's pixels: the spot in the middle, y upward.
    static void viewTransform()
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(Size / 2.0f, Size / 2.0f, 0.0f);
        glScalef(PixelsPerCell / Cell, -PixelsPerCell / Cell, 1.0f);
        glTranslatef(-float(SpotX), -float(SpotY), 0.0f);
    }

    // Draws every layer into the cleared picture and measures what is lit.
    Lit drawAll(float radiusCells)
    {
        GPainter painter;
        painter.setTarget(screen);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        viewTransform();
        for (int32_t layer = 1; layer < EffectLayerCount; ++layer)
            drawEffectLayer(layer);
        drawEffectsOver();
        painter.setTarget(GTexture::nullTexture());
        return measure(screen.readPixels(), radiusCells, 0);
    }

    // Pixels brighter than the background by more than the threshold.
    static Lit measure(const QByteArray &rgba, float radiusCells, int background)
    {
        Lit lit;
        const auto *p = reinterpret_cast<const unsigned char *>(rgba.constData());
        for (int row = 0; row < Size; ++row) {
            for (int x = 0; x < Size; ++x) {
                const unsigned char *px = p + (row * Size + x) * 4;
                const int diff = std::abs(px[0] - background) + std::abs(px[1] - background) + std::abs(px[2] - background);
                if (diff <= 24)
                    continue;
                // Rows come bottom first; the transform puts y upward, so the
                // row index grows with y in cells.
                const double dx = (x + 0.5 - Size / 2.0) / PixelsPerCell;
                const double dy = (row + 0.5 - Size / 2.0) / PixelsPerCell;
                ++lit.count;
                lit.cx += dx;
                lit.cy += dy;
                if (dx * dx + dy * dy <= double(radiusCells) * radiusCells)
                    ++lit.near;
            }
        }
        if (lit.count) {
            lit.cx /= lit.count;
            lit.cy /= lit.count;
        }
        return lit;
    }

    std::unique_ptr<WorldHarness> world;
    GTexture screen;
    GTexture ground;
};

} // namespace

TEST_F(EffectPictures, EveryKindThatDrawsPutsPixelsAtItsSpot)
{
    const GColor white(1, 1, 1, 1);
    struct Case {
        const char *what;
        std::function<Effect *()> make;
        int updates;      // walks before the picture
        float radius;     // cells around the spot that hold the picture
        double centreX;   // where the centroid should be, cells from the spot
    };
    const Case cases[] = {
        {"0 area hit", [] { return makeEffectOf<AreaHitEffect>(SpotX, SpotY, 12); }, 2, 20, 0},
        {"1 blood", [] { return makeEffectOf<BloodEffect>(SpotX, SpotY, 0.0f, 0.0f, GColor(1, 0.1f, 0.1f, 1), false); }, 1, 3, 0},
        {"2 casing", [white] { return makeEffectOf<GunEffect>(SpotX, SpotY, 0.0f, 0.0f, 3.0f, white); }, 1, 5, 0},
        {"3 sparks", [white] { return makeEffectOf<SparkEffect>(SpotX, SpotY, 0.0f, 6.28f, 30, 1.0f, white); }, 2, 6, 0},
        {"4 debris", [] { return makeEffectOf<DebrisEffect>(SpotX, SpotY, 3, 0.0f); }, 0, 12, 0},
        // Flashes reach ahead along their angle.
        {"5 ak flash", [] { return makeEffectOf<MuzzleFlashEffect>(5, SpotX, SpotY, 0.0f); }, 1, 7, 1.5},
        {"6 minigun flash", [] { return makeEffectOf<MuzzleFlashEffect>(6, SpotX, SpotY, 0.0f); }, 1, 9, 1.5},
        {"7 ion flash", [] { return makeEffectOf<MuzzleFlashEffect>(7, SpotX, SpotY, 0.0f); }, 1, 9, 1.5},
        {"8 detector ping", [white] { return makeEffectOf<TrooperEffect>(SpotX, SpotY, 8.0f, 0.016f, white); }, 20, 10, 0},
        {"9 smoke puff", [white] { return makeEffectOf<ScatterEffect>(SpotX, SpotY, 0.0f, 0.0f, 3.0f, 8.0f, 0, 3.0f, white); }, 1, 9, 0},
        {"10 flame", [white] { return makeEffectOf<RingEffect>(SpotX, SpotY, 0.0f, 0.0f, 3.0f, 5.0f, 0, 1.5f, white); }, 1, 6, 0},
        {"11 wave ring", [white] { return makeEffectOf<WaveEffect>(SpotX, SpotY, 0.0f, 0.0f, 0.0f, 20.0f, 0, 20.0f, white); }, 10, 8, 0},
        {"12 glow", [white] { return makeEffectOf<GlowEffect>(SpotX, SpotY, 0.0f, 0.0f, 4.0f, 0, 4.0f, white); }, 1, 6, 0},
        {"13 trail", [white] { return makeEffectOf<TrailEffect>(SpotX, SpotY, 0.0f, 0.0f, 3.0f, 0, 4.0f, white); }, 10, 4, 0},
        {"14 bullet trail", [] { return makeEffectOf<BulletTrailEffect>(SpotX, SpotY, 0.0f, 1.0f, 3.0f, 5.0f); }, 1, 4, 0},
        {"20 bolt", [white] { return makeEffectOf<BoltEffect>(SpotX, SpotY, SpotX + 4 * Cell, SpotY, white); }, 1, 8, 2},
        {"22 switch", [white] { return makeEffectOf<LightingSwitchEffect>(SpotX, SpotY, 0.0f, white); }, 1, 6, 0},
    };
    for (const Case &c : cases) {
        resetEffectPool();
        Effect *e = c.make();
        ASSERT_NE(e, nullptr) << c.what;
        const int32_t id = e->id;
        for (int i = 0; i < c.updates; ++i)
            updateAllEffects();
        ASSERT_EQ(effectById(id), e) << c.what << " ended before the picture";
        // Its spot: where it is now (debris starts around the box).
        const double atX = double(e->x - SpotX) / Cell, atY = double(e->y - SpotY) / Cell;
        const Lit lit = drawAll(c.radius + float(std::hypot(atX, atY)));
        EXPECT_GT(lit.count, 8) << c.what;
        EXPECT_GE(lit.near, lit.count * 9 / 10) << c.what << ": " << lit.near << " of " << lit.count << " near";
        EXPECT_NEAR(lit.cx, atX + c.centreX, 1.5) << c.what;
        EXPECT_NEAR(lit.cy, atY, 1.5) << c.what;
    }
}

TEST_F(EffectPictures, SourcesShowThroughWhatTheyEmit)
{
    struct Case {
        const char *what;
        std::function<Effect *()> make;
        int32_t emitted; // a type they make
        float radius;
    };
    const float smokeValues[5] = {0.0f, 0.0f, 2.0f, 4.0f, 4.0f};
    const Case cases[] = {
        {"16 smoke", [&smokeValues] { return makeEffectOf<SmokeEffect>(SpotX, SpotY, smokeValues, GColor(1, 1, 1, 1), -1); },
         TypeScatter, 10},
        {"19 splinter", [] { return makeEffectOf<SplinterEffect>(SpotX, SpotY, 0.0f, 100.0f, 6.0f, GColor(1, 0.2f, 0.2f, 1)); },
         TypeGlow, 8},
        {"21 door lightning",
         [] { return makeEffectOf<LightingDoorEffect>(SpotX, SpotY, SpotX + 4 * Cell, SpotY, GColor(0.8f, 0.8f, 1, 1)); },
         TypeBolt, 10},
        {"23 broken sparks", [] { return makeEffectOf<BrokenSparksEffect>(SpotX, SpotY, 0.0f, -1); }, TypeSpark, 10},
    };
    for (const Case &c : cases) {
        resetEffectPool();
        ASSERT_NE(c.make(), nullptr) << c.what;
        // By itself it draws nothing.
        EXPECT_EQ(drawAll(c.radius).count, 0) << c.what;
        updateAllEffects();
        updateAllEffects();
        EXPECT_GT(g_effectTypeCounts[c.emitted], 0) << c.what;
        const Lit lit = drawAll(c.radius);
        EXPECT_GT(lit.count, 8) << c.what;
        EXPECT_GE(lit.near, lit.count * 9 / 10) << c.what;
    }
}

TEST_F(EffectPictures, CratersAndLandingBloodAreStampedIntoTheGround)
{
    // A grey ground picture with its stamps, as the map builds them.
    ground = GTexture(Size, Size, 0);
    ASSERT_FALSE(ground.isNull());
    GPainter painter;
    painter.setTarget(ground);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    buildStampTextures();
    painter.setTarget(GTexture::nullTexture());
    ASSERT_FALSE(g_stamps.crater.isNull());
    ASSERT_FALSE(g_stamps.blood.isNull());
    const QByteArray before = ground.readPixels();
    ASSERT_EQ(measure(before, 1, 128).count, 0);

    // A tick that stamps: the ground is the target, effects update there.
    auto stampingTick = [&] {
        GPainter p;
        p.setTarget(ground);
        viewTransform();
        g_stampGround = true;
        updateAllEffects();
        g_stampGround = false;
        p.setTarget(GTexture::nullTexture());
    };

    const double crater[3] = {64, 64, 5}; // cells
    ASSERT_NE(createEffect(24, 3, crater), 0);
    EXPECT_EQ(drawAll(10).count, 0); // nothing on screen
    stampingTick();
    EXPECT_EQ(g_effectTypeCounts[TypeCrater], 0); // gone after its first update
    const Lit dark = measure(ground.readPixels(), 6, 128);
    EXPECT_GT(dark.count, 100);
    EXPECT_GE(dark.near, dark.count * 9 / 10);
    EXPECT_NEAR(dark.cx, 0.0, 1.0);
    EXPECT_NEAR(dark.cy, 0.0, 1.0);

    // A drop falling where it stands leaves a red splat 20 cells to the right.
    GPainter p;
    p.setTarget(ground);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    p.setTarget(GTexture::nullTexture());
    resetEffectPool();
    makeEffectOf<BloodEffect>(SpotX + 20 * Cell, SpotY, 0.0f, 0.0f, GColor(1, 0, 0, 1), false);
    for (int i = 0; i < 40 && g_effectTypeCounts[TypeBlood] > 0; ++i)
        stampingTick();
    EXPECT_EQ(g_effectTypeCounts[TypeBlood], 0);
    const QByteArray after = ground.readPixels();
    const Lit splat = measure(after, 100, 128);
    EXPECT_GT(splat.count, 4);
    EXPECT_NEAR(splat.cx, 20.0, 1.5);
    EXPECT_NEAR(splat.cy, 0.0, 1.5);
    // Red, not grey.
    const int x = Size / 2 + int(20 * PixelsPerCell), row = Size / 2;
    const auto *px = reinterpret_cast<const unsigned char *>(after.constData()) + (row * Size + x) * 4;
    EXPECT_GT(int(px[0]), int(px[1]) + 40);

    // The area hit's crater goes where the tick has put the origin.
    p.setTarget(ground);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    viewTransform();
    glTranslatef(float(SpotX - 10 * Cell), float(SpotY), 0.0f);
    g_stampGround = true;
    g_worldFx->crater(5 * Cell, 0.3f);
    g_stampGround = false;
    p.setTarget(GTexture::nullTexture());
    const Lit hit = measure(ground.readPixels(), 100, 128);
    EXPECT_GT(hit.count, 50);
    EXPECT_NEAR(hit.cx, -10.0, 1.0);
    EXPECT_NEAR(hit.cy, 0.0, 1.0);
}

TEST_F(EffectPictures, BrightKindsLightTheShadowPass)
{
    // The light sprites belong to the shadow target, as the map builds them.
    GTexture shadow(Size, Size, 3);
    ASSERT_FALSE(shadow.isNull());
    GPainter painter;
    painter.setTarget(shadow);
    buildLightSprites();
    ASSERT_FALSE(g_lightSprites.glow.isNull());

    auto overPass = [&] {
        painter.setTarget(shadow);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        viewTransform();
        drawEffectsOver();
        painter.setTarget(GTexture::nullTexture());
        return measure(shadow.readPixels(), 30, 0);
    };
    makeEffectOf<BloodEffect>(SpotX, SpotY, 0.0f, 0.0f, GColor(1, 0, 0, 1), false);
    makeEffectOf<TrailEffect>(SpotX, SpotY, 0.0f, 0.0f, 3.0f, 0, 4.0f, GColor(1, 1, 1, 1));
    EXPECT_EQ(overPass().count, 0);
    makeEffectOf<AreaHitEffect>(SpotX, SpotY, 12);
    const Lit lit = overPass();
    EXPECT_GT(lit.count, 100);
    EXPECT_GE(lit.near, lit.count * 9 / 10);
    EXPECT_NEAR(lit.cx, 0.0, 1.0);
    EXPECT_NEAR(lit.cy, 0.0, 1.0);

    releaseLightSprites();
    shadow.setOwnsTexture(true);
    shadow.clear();
}
