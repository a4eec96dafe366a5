// The controller's tick with effects on, in a GL context: the map's pictures
// load for the persons in play, and what the tick stamps into the ground
// render target (an object's update, an effect's, a hidden area's reveal)
// lands on the ground picture where Map::drawGround shows that world place.
//
// The test map's ground covers cells 20..44 both ways at 16 pixels per cell;
// world y grows upward, so world cell row 44 is the picture's top row.

#include "tests/game/client_fixture.h"

#include "tests/support/gl_setup.h"
#include "world/effect.h"
#include "world/itemdraw.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/resources.h"
#include "world/trooper.h"

#include <QPointF>
#include <cmath>

using clienttest::ClientFixture;

namespace {

constexpr int Cell = 65536;
constexpr int GroundPixels = 384;
constexpr int PixelsPerCell = 16;
constexpr int GroundLeft = 20, GroundTop = 44; // cells

// A world position (cells) on the ground picture: x from the left, y from
// the top row.
QPointF picturePoint(double cellX, double cellY)
{
    return QPointF((cellX - GroundLeft) * PixelsPerCell, (GroundTop - cellY) * PixelsPerCell);
}

// The pixels that changed between two read-backs (bottom row first), in
// picture coordinates.
struct Changed {
    int count = 0;
    double cx = 0, cy = 0;
    int left = GroundPixels, right = -1, top = GroundPixels, bottom = -1;
};

Changed changedPixels(const QByteArray &before, const QByteArray &after, int threshold = 40)
{
    Changed c;
    const auto *a = reinterpret_cast<const unsigned char *>(before.constData());
    const auto *b = reinterpret_cast<const unsigned char *>(after.constData());
    for (int row = 0; row < GroundPixels; ++row) {
        for (int x = 0; x < GroundPixels; ++x) {
            const int i = (row * GroundPixels + x) * 4;
            const int diff = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
            if (diff <= threshold)
                continue;
            const int y = GroundPixels - 1 - row;
            ++c.count;
            c.cx += x + 0.5;
            c.cy += y + 0.5;
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x);
            c.top = std::min(c.top, y);
            c.bottom = std::max(c.bottom, y);
        }
    }
    if (c.count) {
        c.cx /= c.count;
        c.cy /= c.count;
    }
    return c;
}

// An object that, at its first update while the tick stamps, draws a flat
// magenta bar from its origin 2 cells along its heading and 1 cell to its
// left, then goes (it is deleted after that update).
class StampProbe : public WorldObject {
public:
    StampProbe() : WorldObject(99, 0, 0) {}
    int update() override
    {
        if (g_stampGround && !stamped) {
            stamped = true;
            // A magenta bar two cells long through the world draw helpers,
            // which place it at the object as the update has moved them.
            const unsigned char white[4] = {255, 255, 255, 255};
            const GTexture plain(white, 1, 1, 0);
            worldColor(1.0f, 0.0f, 1.0f, 1.0f);
            worldRect(plain, 0.0f, 0.0f, 2.0f * Cell, 1.0f * Cell);
            requestRemoval();
        }
        return WorldObject::update();
    }
    // Set by the stamping update (the probe is gone after it).
    static bool stamped;
};
bool StampProbe::stamped = false;

class ClientGround : public ClientFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.makeCurrent());
        clearWorldResources();
        ClientFixture::SetUp();
        client->effectsAllowed = true;
        startLocal();
        ASSERT_TRUE(g_effectsOn);
        ASSERT_FALSE(g_groundTarget.isNull());
        ASSERT_EQ(g_groundTarget.width(), GroundPixels);
        ASSERT_EQ(g_groundTarget.height(), GroundPixels);
        step(); // the soldiers settle
    }
    void TearDown() override
    {
        ClientFixture::TearDown();
        clearWorldResources();
        g_effectsOn = false;
        gl.doneCurrent();
    }

    // Ticks until what stamps has done so (at most `ticks`).
    QByteArray ticksThenGround(int ticks)
    {
        for (int i = 0; i < ticks && client->running; ++i)
            step();
        return g_groundTarget.readPixels();
    }

    testsupport::OffscreenGl gl;
};

TEST_F(ClientGround, TheMapLoadsThePicturesOfThePersonsInPlay)
{
    // The one player plays person 0.
    EXPECT_FALSE(g_personSheets.sheet[0].isNull());
    for (int p = 1; p < PersonFamilyCount; ++p)
        EXPECT_TRUE(g_personSheets.sheet[p].isNull()) << p;
    EXPECT_GT(g_resourceReads.family(QStringLiteral("mercenary")), 0);
    EXPECT_EQ(g_resourceReads.family(QStringLiteral("piro")), 0);
    EXPECT_FALSE(g_stamps.crater.isNull());
    EXPECT_FALSE(g_stamps.persons[0].isNull());
}

TEST_F(ClientGround, AnObjectsStampLandsUnderItAndTurnsWithIt)
{
    struct Case {
        const char *name;
        double x, y;   // cells
        float heading; // radians
        QPointF centre; // of the bar, cells
        bool upright;  // the bar's long side runs along y
    };
    const Case cases[] = {
        {"heading 0", 25, 38, 0.0f, {26, 38.5}, false},
        {"heading a quarter turn", 37, 26, 1.5707964f, {36.5, 27}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = g_groundTarget.readPixels();
        StampProbe::stamped = false;
        auto *probe = new StampProbe;
        probe->setPosition(int32_t(c.x * Cell), int32_t(c.y * Cell));
        probe->heading = c.heading;
        const QByteArray after = ticksThenGround(1);
        ASSERT_TRUE(StampProbe::stamped);
        const Changed d = changedPixels(before, after);
        const QPointF expected = picturePoint(c.centre.x(), c.centre.y());
        EXPECT_NEAR(d.count, 2 * PixelsPerCell * PixelsPerCell, 40);
        EXPECT_NEAR(d.cx, expected.x(), 1.0);
        EXPECT_NEAR(d.cy, expected.y(), 1.0);
        const int width = d.right - d.left + 1, height = d.bottom - d.top + 1;
        EXPECT_NEAR(c.upright ? height : width, 2 * PixelsPerCell, 2);
        EXPECT_NEAR(c.upright ? width : height, PixelsPerCell, 2);
    }
}

TEST_F(ClientGround, AnEffectsStampLandsWhereTheEffectIs)
{
    const QByteArray before = g_groundTarget.readPixels();
    const double crater[3] = {36, 28, 3}; // cells: x, y, size
    ASSERT_NE(createEffect(24, 3, crater), 0);
    const Changed d = changedPixels(before, ticksThenGround(2), 20);
    const QPointF expected = picturePoint(36, 28);
    EXPECT_GT(d.count, 100);
    EXPECT_NEAR(d.cx, expected.x(), 3.0);
    EXPECT_NEAR(d.cy, expected.y(), 3.0);
}

TEST_F(ClientGround, ARevealedAreaIsStampedOverItsOwnPlaceInThePicture)
{
    // "secret" covers the picture's pixels (256, 64) to (320, 128).
    HiddenArea *secret = g_hiddenAreas.value(QStringLiteral("secret"));
    ASSERT_NE(secret, nullptr);
    ASSERT_FALSE(secret->stampTexture.isNull());
    const QByteArray before = g_groundTarget.readPixels();
    secret->revealClock = 1;
    const QByteArray after = ticksThenGround(2000 / 25 + 1);
    EXPECT_EQ(secret->revealClock, 0);
    ASSERT_TRUE(secret->stampTexture.isNull()); // stamped
    const Changed d = changedPixels(before, after);
    ASSERT_GT(d.count, 200);
    EXPECT_GE(d.left, 256 - 1);
    EXPECT_LE(d.right, 320);
    EXPECT_GE(d.top, 64 - 1);
    EXPECT_LE(d.bottom, 128);
}

} // namespace
