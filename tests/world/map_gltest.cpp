// The map's ground picture with effects on: the ground and shadow render
// targets, hidden areas and ceilings, the reveal, and the ground surviving a
// video-mode change with its stamps.

#include "engine/console.h"
#include "engine/painter.h"
#include "tests/support/gl_setup.h"
#include "tests/support/test_support.h"
#include "world/clocks.h"
#include "world/map.h"
#include "world/mapground.h"

#include <GL/gl.h>
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

void savePicture(const QString &name, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(name, "PNG"));
}

class MapGroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.makeCurrent());
        g_effectsOn = true;
        g_frameTime = TickPeriod;

        savePicture(QStringLiteral("ground.png"), 64, 48, QColor(0, 0, 255));
        savePicture(QStringLiteral("secret.png"), 16, 8, QColor(0, 255, 0));
        savePicture(QStringLiteral("secretMask.png"), 16, 8, QColor(255, 255, 255));
        savePicture(QStringLiteral("roofMask.png"), 8, 8, QColor(255, 255, 255));
        // 84 x 68 cells: a 44 x 28-cell ground rectangle inside the border.
        testsupport::writeFile(
            QStringLiteral("maps/ground.map"),
            "<map><settings width=\"84\" height=\"68\" texture=\"ground.png\"/>"
            "<hidden id=\"secret\" x=\"16\" y=\"8\" w=\"16\" h=\"8\" texture=\"secret.png\" mask=\"secretMask.png\"/>"
            "<ceiling x=\"32\" y=\"24\" w=\"8\" h=\"8\" mask=\"roofMask.png\"/>"
            "<point id=\"1\" x=\"30\" y=\"30\"/><point id=\"2\" x=\"40\" y=\"30\"/><point id=\"3\" x=\"40\" y=\"40\"/>"
            "<wall name=\"door\"><p id=\"1\" n=\"0\"/><p id=\"2\" n=\"1\"/><p id=\"3\" n=\"2\"/></wall>"
            "<use name=\"alien\"/><use name=\"bat\"/></map>");
    }

    void TearDown() override
    {
        g_map.unload();
        g_mapHooks = MapHooks();
        g_effectsOn = false;
        gl.doneCurrent();
    }

    testsupport::OffscreenGl gl;
    Console log;
};

// The colour of a pixel of readPixels' bytes (bottom row first).
QColor pixelAt(const QByteArray &rgba, int width, int height, int x, int yFromTop)
{
    const int row = height - 1 - yFromTop;
    const int i = (row * width + x) * 4;
    return QColor(uint8_t(rgba[i]), uint8_t(rgba[i + 1]), uint8_t(rgba[i + 2]));
}

} // namespace

TEST_F(MapGroundTest, BuildsTheGroundTargetsAndDrawingRectangles)
{
    int resources = 0, stamps = 0, sprites = 0;
    bool stampsInGround = false, spritesInShadow = false;
    g_mapHooks.loadResources = [&] {
        ++resources;
        EXPECT_EQ(g_map.usedKinds, (std::set<QString>{QStringLiteral("alien"), QStringLiteral("bat")}));
        return true;
    };
    g_mapHooks.buildStampTextures = [&] {
        ++stamps;
        stampsInGround = GPainter().target().sharesDataWith(g_groundTarget);
    };
    g_mapHooks.buildLightSprites = [&] {
        ++sprites;
        spritesInShadow = GPainter().target().sharesDataWith(g_shadowTarget);
    };
    ASSERT_TRUE(g_map.load(QStringLiteral("ground")));
    EXPECT_EQ(resources, 1);
    EXPECT_EQ(stamps, 1);
    EXPECT_EQ(sprites, 1);
    EXPECT_TRUE(stampsInGround);
    EXPECT_TRUE(spritesInShadow);
    EXPECT_TRUE(GPainter().target().isNull()); // back on the screen

    EXPECT_EQ(g_map.groundTextureFile, QStringLiteral("ground.png"));
    EXPECT_EQ(g_map.groundImageWidth, 64);
    EXPECT_EQ(g_map.groundImageHeight, 48);
    ASSERT_FALSE(g_groundTarget.isNull());
    EXPECT_EQ(g_groundTarget.width(), 64);
    EXPECT_EQ(g_groundTarget.height(), 48);
    EXPECT_FLOAT_EQ(g_map.groundScaleX, 64.0f / float(44 << 16));
    EXPECT_FLOAT_EQ(g_map.groundScaleY, 48.0f / float(28 << 16));
    ASSERT_FALSE(g_shadowTarget.isNull());
    EXPECT_EQ(g_shadowTarget.width(), 512);

    // The ground picture fills the target.
    const QByteArray pixels = g_groundTarget.readPixels();
    ASSERT_EQ(pixels.size(), 64 * 48 * 4);
    EXPECT_EQ(pixelAt(pixels, 64, 48, 5, 5), QColor(0, 0, 255));

    // Drawing rectangles: pixels scaled to the ground rectangle, y upward.
    HiddenArea *secret = g_hiddenAreas.value(QStringLiteral("secret"));
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret->drawLeft, (20 << 16) + (11 << 16));           // 16 / 64 * 44 cells
    EXPECT_EQ(secret->drawWidth, 11 << 16);                          // 16 / 64 * 44
    EXPECT_EQ(secret->drawHeight, int32_t(8.0 / 48.0 * (28 << 16))); // cut toward zero
    EXPECT_EQ(secret->drawBottom, int32_t((1.0 - 16.0 / 48.0) * (28 << 16) + (20 << 16)));
    EXPECT_FALSE(secret->stampTexture.isNull());
    EXPECT_FALSE(secret->fadeTexture.isNull());
    EXPECT_TRUE(secret->image.isNull());
    ASSERT_EQ(g_ceilings.size(), 1);
    EXPECT_FALSE(g_ceilings[0]->roofTexture.isNull());
    EXPECT_FALSE(g_ceilings[0]->shadowTexture.isNull());
    EXPECT_EQ(g_ceilings[0]->drawLeft, (20 << 16) + (22 << 16));

    g_map.unload();
    EXPECT_TRUE(g_groundTarget.isNull());
    EXPECT_TRUE(g_shadowTarget.isNull());
}

TEST_F(MapGroundTest, GroundKeepsItsStampsAcrossAVideoModeChange)
{
    ASSERT_TRUE(g_map.load(QStringLiteral("ground")));
    {
        GPainter painter;
        painter.setTarget(g_groundTarget);
        painter.setBlendMode(0);
        painter.setColor(1.0f, 0.0f, 0.0f, 1.0f);
        painter.fillRect(10, 10, 8, 4); // a decal
        painter.setTarget(GTexture::nullTexture());
    }
    const QByteArray stamped = g_groundTarget.readPixels();
    ASSERT_EQ(pixelAt(stamped, 64, 48, 12, 11), QColor(255, 0, 0));

    g_map.reloadTextures();
    EXPECT_TRUE(g_groundTarget.isNull());
    EXPECT_TRUE(g_shadowTarget.isNull());
    EXPECT_EQ(g_map.savedGround, stamped);
    ASSERT_TRUE(g_map.loaded());

    ASSERT_TRUE(g_map.buildTextures());
    EXPECT_EQ(g_groundTarget.readPixels(), stamped);
    EXPECT_FALSE(g_ceilings[0]->roofTexture.isNull()); // roofs are kept
    EXPECT_FALSE(g_ceilings[0]->shadowTexture.isNull());
}

TEST_F(MapGroundTest, OpeningAWallRevealsItsHiddenAreaOnce)
{
    ASSERT_TRUE(g_map.load(QStringLiteral("ground")));
    Wall &door = g_wallRecords[g_walls.value(QStringLiteral("door"))];
    door.hiddenArea = QStringLiteral("secret");
    HiddenArea *secret = g_hiddenAreas.value(QStringLiteral("secret"));

    door.setOpen(false); // already closed: nothing
    EXPECT_EQ(secret->revealClock, 0);
    door.setOpen(true);
    EXPECT_EQ(door.closed, 0);
    EXPECT_EQ(secret->revealClock, 1);
    secret->revealClock = 500;
    door.setOpen(true); // already open: the reveal goes on
    EXPECT_EQ(secret->revealClock, 500);

    GPainter painter;
    painter.setTarget(g_groundTarget);
    int ticks = 0;
    while (secret->revealClock != 0 && ticks < 200) {
        secret->updateReveal();
        ++ticks;
    }
    painter.setTarget(GTexture::nullTexture());
    EXPECT_EQ(ticks, 60); // 500 + 60 * 25 = 2000
    EXPECT_TRUE(secret->stampTexture.isNull());
    EXPECT_FALSE(secret->fadeTexture.isNull());

    // Closing never hides it again, and a second opening starts nothing.
    door.closed = 1;
    door.setOpen(true);
    EXPECT_EQ(secret->revealClock, 0);

    // A video-mode change rebuilds the stamp: the area waits again.
    g_map.reloadTextures();
    ASSERT_TRUE(g_map.buildTextures());
    EXPECT_FALSE(secret->stampTexture.isNull());
}

TEST_F(MapGroundTest, MissingGroundImageFailsTheLoad)
{
    testsupport::writeFile(QStringLiteral("maps/bare.map"),
                           "<map><settings width=\"64\" height=\"64\" texture=\"nowhere.png\"/></map>");
    EXPECT_FALSE(g_map.load(QStringLiteral("bare")));
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_TRUE(log.lines.last().startsWith(QLatin1String("   ")));
    g_map.unload();
    EXPECT_FALSE(g_map.loaded());
    EXPECT_TRUE(g_groundTarget.isNull());
}

TEST_F(MapGroundTest, PicturesPastTheBudgetOfCeilingsAndHiddenAreasFailTheLoad)
{
    // A few bytes an element, each naming the same large picture: the load
    // stops at the budget instead of making texture after texture.
    savePicture(QStringLiteral("large.png"), 2048, 2048, QColor(0, 255, 0));
    const int64_t perArea = 2 * 2048 * 2048;
    const int areas = int(Map::MaxPiecePixels / perArea) + 1;
    QByteArray map = "<map><settings width=\"84\" height=\"68\" texture=\"ground.png\"/>";
    for (int i = 0; i < areas; ++i)
        map += QStringLiteral("<hidden id=\"h%1\" x=\"0\" y=\"0\" w=\"16\" h=\"8\" texture=\"large.png\" "
                              "mask=\"large.png\"/>")
                   .arg(i)
                   .toLatin1();
    map += "</map>";
    testsupport::writeFile(QStringLiteral("maps/heavy.map"), map);
    EXPECT_FALSE(g_map.load(QStringLiteral("heavy")));
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_TRUE(log.lines.last().startsWith(QLatin1String("   maps/heavy.map: its ceilings and hidden areas")))
        << qPrintable(log.lines.last());
    g_map.unload();
    EXPECT_FALSE(g_map.loaded());

    // One element fewer fits.
    map.replace(QByteArray("<hidden id=\"h0\""), QByteArray("<ignored id=\"h0\""));
    testsupport::writeFile(QStringLiteral("maps/heavy.map"), map);
    EXPECT_TRUE(g_map.load(QStringLiteral("heavy")));
}

TEST_F(MapGroundTest, EffectsOffLoadsNoTexture)
{
    g_effectsOn = false;
    bool resources = false;
    g_mapHooks.loadResources = [&] {
        resources = true;
        return true;
    };
    ASSERT_TRUE(g_map.load(QStringLiteral("ground")));
    EXPECT_FALSE(resources);
    EXPECT_TRUE(g_groundTarget.isNull());
    HiddenArea *secret = g_hiddenAreas.value(QStringLiteral("secret"));
    EXPECT_EQ(secret->drawWidth, 0);
    Wall &door = g_wallRecords[g_walls.value(QStringLiteral("door"))];
    door.hiddenArea = QStringLiteral("secret");
    door.setOpen(true);
    EXPECT_EQ(secret->revealClock, 0); // no texture, no reveal
}

namespace {

// Pictures that read differently upside down: the ground's rows repeat a
// ramp of eight, the secret is red over green and the roof's mask covers
// only the roof's upper half.
class MapGroundOrientation : public MapGroundTest {
protected:
    void SetUp() override
    {
        MapGroundTest::SetUp();
        QImage ground(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ground.setPixelColor(x, y, groundColour(x, y));
        ASSERT_TRUE(ground.save(QStringLiteral("ground.png"), "PNG"));
        saveSplitPicture(QStringLiteral("secret.png"), 16, 8, QColor(255, 0, 0), QColor(0, 255, 0));
        saveSplitPicture(QStringLiteral("roofMask.png"), 8, 8, QColor(255, 255, 255), QColor(0, 0, 0));
        ASSERT_TRUE(g_map.load(QStringLiteral("ground")));
        ASSERT_EQ(g_ceilings.size(), 1);
        view = GTexture(64, 48, 0);
        ASSERT_FALSE(view.isNull());
    }

    static QColor groundColour(int x, int y)
    {
        const int ramp = (y % 8) * 32 + 16;
        return QColor(ramp, 255 - ramp, x * 4);
    }

    static void saveSplitPicture(const QString &name, int w, int h, QColor top, QColor bottom)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(bottom);
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelColor(x, y, top);
        ASSERT_TRUE(image.save(name, "PNG"));
    }

    // A world view (y upward) of the ground rectangle at one pixel per ground
    // pixel: the ground, then what `draw` adds. Pixels bottom row first.
    template <class Draw>
    QByteArray viewOf(Draw draw, bool withGround = true)
    {
        GPainter painter;
        painter.setTarget(view);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        loadGroundTransform();
        if (withGround)
            g_map.drawGround();
        draw();
        painter.setTarget(GTexture::nullTexture());
        return view.readPixels();
    }

    // The last step of a hidden area's fade, run on the ground target: the
    // revealed picture is stamped into the ground.
    static void stampIntoGround(HiddenArea *area)
    {
        GPainter painter;
        painter.setTarget(g_groundTarget);
        loadGroundTransform();
        area->revealClock = 1990;
        area->updateReveal();
        painter.setTarget(GTexture::nullTexture());
    }

    // Pixels whose colour differs by more than a rounding error.
    static int differingPixels(const QByteArray &a, const QByteArray &b)
    {
        int count = 0;
        for (int i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
            int diff = 0;
            for (int c = 0; c < 3; ++c)
                diff += std::abs(uint8_t(a[i + c]) - uint8_t(b[i + c]));
            count += diff > 12 ? 1 : 0;
        }
        return count;
    }

    GTexture view;
};

bool closeTo(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 12;
}

} // namespace

TEST_F(MapGroundOrientation, TheWorldViewShowsTheGroundPictureUpright)
{
    const QByteArray ground = viewOf([] {});
    for (int y : {0, 3, 24, 47})
        for (int x : {0, 40})
            EXPECT_TRUE(closeTo(pixelAt(ground, 64, 48, x, y), groundColour(x, y))) << x << ", " << y;
}

TEST_F(MapGroundOrientation, ACeilingCoversItsOwnPieceOfTheGroundExactly)
{
    const QByteArray ground = viewOf([] {});
    const QByteArray roofed = viewOf([] { g_ceilings[0]->draw(); });
    ASSERT_EQ(roofed.size(), ground.size());
    EXPECT_EQ(differingPixels(ground, roofed), 0);
}

TEST_F(MapGroundOrientation, ACeilingsShadowHasItsMaskUpright)
{
    // On black, in white: the mask's upper half lights the roof's upper half
    // (pixels (32, 24) to (40, 32) of the ground picture).
    g_shadowColor = GColor(1.0f, 1.0f, 1.0f, 1.0f);
    const QByteArray shadow = viewOf([] { g_ceilings[0]->drawShadow(); }, false);
    EXPECT_TRUE(closeTo(pixelAt(shadow, 64, 48, 36, 25), QColor(255, 255, 255)));
    EXPECT_TRUE(closeTo(pixelAt(shadow, 64, 48, 36, 30), QColor(0, 0, 0)));
}

TEST_F(MapGroundOrientation, ARevealedAreaShowsItsPictureUprightWhileFadingAndStamped)
{
    // "secret" covers pixels (16, 8) to (32, 16): red rows 8..11 over green
    // rows 12..15.
    HiddenArea *secret = g_hiddenAreas.value(QStringLiteral("secret"));
    ASSERT_NE(secret, nullptr);
    struct Case {
        const char *name;
        QByteArray picture;
    };
    secret->revealClock = 2000; // the fade at full strength
    Case fading{"fading in", viewOf([secret] { secret->draw(); })};

    stampIntoGround(secret);
    ASSERT_TRUE(secret->stampTexture.isNull());
    Case stamped{"stamped into the ground", viewOf([] {})};

    for (const Case &c : {fading, stamped}) {
        SCOPED_TRACE(c.name);
        for (int x : {17, 24, 30}) {
            EXPECT_TRUE(closeTo(pixelAt(c.picture, 64, 48, x, 9), QColor(255, 0, 0))) << x;
            EXPECT_TRUE(closeTo(pixelAt(c.picture, 64, 48, x, 14), QColor(0, 255, 0))) << x;
        }
        // Around it the ground is untouched.
        EXPECT_TRUE(closeTo(pixelAt(c.picture, 64, 48, 24, 6), groundColour(24, 6)));
        EXPECT_TRUE(closeTo(pixelAt(c.picture, 64, 48, 24, 17), groundColour(24, 17)));
    }
}

TEST_F(MapGroundOrientation, PiecesBeyondTheCoordinateRangeStayWhereTheMapPutsThem)
{
    // A ceiling whose width runs past the 32-bit range takes the ground from
    // its left edge to the picture's right edge; a hidden area placed far to
    // the right of the picture (its drawing rectangle clamped at the range's
    // end) is drawn and stamped there, off the view, and not across it.
    testsupport::writeFile(
        QStringLiteral("maps/far.map"),
        "<map><settings width=\"84\" height=\"68\" texture=\"ground.png\"/>"
        "<hidden id=\"far\" x=\"2000000000\" y=\"8\" w=\"16\" h=\"8\" texture=\"secret.png\" mask=\"secretMask.png\"/>"
        "<ceiling x=\"16\" y=\"8\" w=\"2147483647\" h=\"8\" mask=\"roofMask.png\"/></map>");
    ASSERT_TRUE(g_map.load(QStringLiteral("far")));
    ASSERT_EQ(g_ceilings.size(), 1);
    ASSERT_FALSE(g_ceilings[0]->roofTexture.isNull());
    EXPECT_EQ(g_ceilings[0]->roofTexture.width(), 48);
    EXPECT_EQ(g_ceilings[0]->roofTexture.height(), 8);

    HiddenArea *far = g_hiddenAreas.value(QStringLiteral("far"));
    ASSERT_NE(far, nullptr);
    ASSERT_EQ(far->drawLeft, INT32_MAX);
    const QByteArray ground = viewOf([] {});
    far->revealClock = 2000;
    EXPECT_EQ(differingPixels(ground, viewOf([far] { far->draw(); })), 0);

    stampIntoGround(far);
    ASSERT_TRUE(far->stampTexture.isNull());
    EXPECT_EQ(differingPixels(ground, viewOf([] {})), 0);
}

// Mission after mission: what a map made inside its render targets (the
// stamps of its hidden areas, its ceilings' shadows, the blood and light
// pictures of the hooks) leaves with the map, not only the targets.
TEST_F(MapGroundTest, UnloadingTheMapFreesEveryTextureMadeForItsTargets)
{
    const unsigned char rgba[4] = {255, 255, 255, 255};
    GTexture stampOfHook, spriteOfHook;
    g_mapHooks.buildStampTextures = [&] { stampOfHook = GTexture(rgba, 1, 1); };
    g_mapHooks.releaseStampTextures = [&] {
        stampOfHook.setOwnsTexture(false);
        stampOfHook.clear();
    };
    g_mapHooks.buildLightSprites = [&] { spriteOfHook = GTexture(rgba, 1, 1); };
    g_mapHooks.releaseLightSprites = [&] {
        spriteOfHook.setOwnsTexture(false);
        spriteOfHook.clear();
    };
    for (int game = 1; game <= 2; ++game) {
        ASSERT_TRUE(g_map.load(QStringLiteral("ground")));
        HiddenArea *secret = g_hiddenAreas.value(QStringLiteral("secret"));
        ASSERT_NE(secret, nullptr);
        ASSERT_EQ(g_ceilings.size(), 1);
        const struct {
            const char *what;
            GLuint id;
        } made[] = {{"ground target", g_groundTarget.id()},
                    {"shadow target", g_shadowTarget.id()},
                    {"hidden area's stamp", secret->stampTexture.id()},
                    {"ceiling's shadow", g_ceilings[0]->shadowTexture.id()},
                    {"stamp of the hook", stampOfHook.id()},
                    {"light sprite of the hook", spriteOfHook.id()}};
        for (const auto &m : made)
            ASSERT_TRUE(glIsTexture(m.id)) << m.what << " in game " << game;
        g_map.unload();
        for (const auto &m : made)
            EXPECT_FALSE(glIsTexture(m.id)) << m.what << " outlived the map of game " << game;
    }
}
