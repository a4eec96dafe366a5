// The campaign maps as a drawing game loads them: with a GL context and
// visual effects on, every key with a class loads its generated ground and
// hidden-area pictures, and the ground target has the picture's size.

#include "engine/painter.h"
#include "missions/missionfactory.h"
#include "tests/missions/mission_driver.h"
#include "tests/support/gl_setup.h"
#include "world/mapground.h"
#include "world/resources.h"
#include "world/tick.h"

#include <QColor>
#include <algorithm>

using namespace missiontest;

namespace {

class CampaignDrawn : public CampaignFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.makeCurrent());
        CampaignFixture::SetUp();
        clearWorldResources();
        installWorldResources();
        installEffects();
        installMissions();
    }
    void TearDown() override
    {
        CampaignFixture::TearDown();
        resetEffectPool();
        clearWorldResources();
        g_mapHooks = MapHooks();
        gl.doneCurrent();
    }

    // Every campaign map's mission loaded as a drawing game loads it (its
    // pictures and effects), handed to `check`, then unloaded.
    template <typename Check> void forEachCampaignMap(Check check)
    {
        for (const QString &key : missionKeys()) {
            if (key == QLatin1String("survival") || !missionClassExists(key))
                continue;
            SCOPED_TRACE(key.toStdString());
            DriveOptions o;
            o.key = key;
            o.clear = false;
            o.effects = true;
            MissionDriver d(game, log, o);
            ASSERT_TRUE(d.load());
            check(d.description());
            d.finish();
            g_map.unload();
            resetEffectPool();
        }
    }

    testsupport::OffscreenGl gl;
};

} // namespace

TEST_F(CampaignDrawn, EveryCampaignMapLoadsItsPictures)
{
    forEachCampaignMap([](const mapdesc::Description &desc) {
        const int groundW = desc.width - 40, groundH = desc.height - 40;
        const int cell = desc.cell > 0 ? desc.cell : std::min({8, 4096 / groundW, 4096 / groundH});
        EXPECT_EQ(g_groundTarget.width(), groundW * cell);
        EXPECT_EQ(g_groundTarget.height(), groundH * cell);
        EXPECT_EQ(g_hiddenAreas.size(), desc.hidden.size());
        for (const HiddenArea *a : qAsConst(g_hiddenAreas))
            EXPECT_GT(a->drawWidth, 0) << a->name.toStdString();
        EXPECT_GT(g_resourceReads.family(QStringLiteral("zombie")) + g_resourceReads.family(QStringLiteral("spider")), 0);
    });
}

namespace {

// The mean colour of the ground picture's pixels around a cell-space point
// (the 3 x 3 pixels at its place; readPixels gives the bottom row first).
QColor groundAround(const QByteArray &rgba, const mapdesc::Description &desc, double x, double y)
{
    const int w = g_groundTarget.width(), h = g_groundTarget.height();
    const double cell = double(w) / double(desc.width - 40);
    const int px = int((x - 20.0) * cell), py = int((desc.height - 20.0 - y) * cell);
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = std::clamp(px + dx, 0, w - 1), row = h - 1 - std::clamp(py + dy, 0, h - 1);
            const int i = (row * w + cx) * 4;
            r += uint8_t(rgba[i]);
            g += uint8_t(rgba[i + 1]);
            b += uint8_t(rgba[i + 2]);
            ++n;
        }
    return QColor(r / n, g / n, b / n);
}

int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

// Every door of every campaign map, opened as its mission opens it (by its
// lightning going, by a script, by its wall broken): once it is open, the
// ground under it shows floor, not the door. A door with a hidden area
// behind it is painted over by the area's reveal; any other door is shown
// shut by its lightning alone, so nothing of it may stay on the ground.
TEST_F(CampaignDrawn, TheGroundUnderEveryOpenedDoorIsFloor)
{
    const QColor doorColour(0x50, 0x68, 0x90);
    int doors = 0;
    forEachCampaignMap([&](const mapdesc::Description &desc) {
        for (const mapdesc::Outline &door : desc.outlines) {
            if (!door.door)
                continue;
            Wall *wall = g_wallRecords.get(g_walls.value(door.name));
            ASSERT_NE(wall, nullptr) << door.name.toStdString();
            wall->setOpen(true);
            ++doors;
        }
        // The reveals run their 2000 ms into the ground.
        for (int t = 0; t < 2100; t += TickPeriod) {
            WorldTick tick;
            tick.stampGround = true;
            runWorldTick(tick);
        }
        const QByteArray ground = g_groundTarget.readPixels();
        for (const mapdesc::Outline &door : desc.outlines) {
            if (!door.door)
                continue;
            double x = 0.0, y = 0.0;
            for (const mapdesc::Point &p : door.points) {
                x += p.x;
                y += p.y;
            }
            x /= door.points.size();
            y /= door.points.size();
            QColor floor = desc.colour, floor2 = desc.colour2;
            for (const mapdesc::Hidden &area : desc.hidden) {
                if (area.name == g_wallRecords[g_walls.value(door.name)].hiddenArea) {
                    floor = area.colour;
                    break;
                }
            }
            const QColor seen = groundAround(ground, desc, x, y);
            EXPECT_LT(std::min(colourDistance(seen, floor), colourDistance(seen, floor2)), colourDistance(seen, doorColour))
                << "door " << door.name.toStdString() << " at " << x << "," << y << " still drawn: "
                << seen.name().toStdString();
        }
    });
    EXPECT_GT(doors, 20);
}
