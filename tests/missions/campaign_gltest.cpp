// The campaign maps as a drawing game loads them: with a GL context and
// visual effects on, every key with a class loads its generated ground and
// hidden-area pictures, and the ground target has the picture's size.

#include "engine/painter.h"
#include "missions/missionfactory.h"
#include "tests/missions/mission_driver.h"
#include "tests/support/gl_setup.h"
#include "world/mapground.h"
#include "world/resources.h"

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

    testsupport::OffscreenGl gl;
};

} // namespace

TEST_F(CampaignDrawn, EveryCampaignMapLoadsItsPictures)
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
        const mapdesc::Description &desc = d.description();
        const int groundW = desc.width - 40, groundH = desc.height - 40;
        const int cell = desc.cell > 0 ? desc.cell : std::min({8, 4096 / groundW, 4096 / groundH});
        EXPECT_EQ(g_groundTarget.width(), groundW * cell);
        EXPECT_EQ(g_groundTarget.height(), groundH * cell);
        EXPECT_EQ(g_hiddenAreas.size(), desc.hidden.size());
        for (const HiddenArea *a : qAsConst(g_hiddenAreas))
            EXPECT_GT(a->drawWidth, 0) << a->name.toStdString();
        EXPECT_GT(g_resourceReads.family(QStringLiteral("zombie")) + g_resourceReads.family(QStringLiteral("spider")), 0);
        d.finish();
        g_map.unload();
        resetEffectPool();
    }
}
