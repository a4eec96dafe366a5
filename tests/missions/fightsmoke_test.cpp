// Fight smoke of every campaign key with a class: the survival tests'
// firing soldiers (invulnerable, each turning to the nearest creature) hold
// out 3 game minutes, 1 and 4 players. No console error line, and the world
// ends the same every run, with visual effects on or off. Under the address
// sanitizer the fight lasts 45 s: it looks for memory faults, while the
// normal build keeps the full length for the digests.

#include "missions/missionfactory.h"
#include "tests/missions/mission_driver.h"
#include "tests/missions/survival_run.h"

using namespace missiontest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t FightMs = 45000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int32_t FightMs = 45000;
#else
constexpr int32_t FightMs = 180000;
#endif
#else
constexpr int32_t FightMs = 180000;
#endif

struct Smoke {
    uint64_t digest = 0;
    QStringList errors;
    int32_t peak = 0;
};

class FightSmoke : public CampaignFixture, public ::testing::WithParamInterface<std::tuple<const char *, int32_t>> {
protected:
    Smoke fight(bool effects)
    {
        DriveOptions o;
        o.key = QLatin1String(std::get<0>(GetParam()));
        o.players = std::get<1>(GetParam());
        o.seed = 9001;
        o.clear = false;
        o.effects = effects;
        MissionDriver d(game, log, o);
        Smoke s;
        EXPECT_TRUE(d.load());
        for (int32_t n = 1; d.soldier(n); ++n)
            d.soldier(n)->firing = true;
        while (g_gameTime < FightMs && !d.result().ended) {
            for (int32_t n = 1; d.soldier(n); ++n)
                aimAtNearest(*d.soldier(n));
            d.tick();
            s.peak = std::max(s.peak, g_objectCount);
        }
        d.finish();
        s.digest = d.result().digest;
        s.errors = d.result().errorLines;
        g_map.unload();
        if (effects)
            resetEffectPool();
        g_effectsOn = false;
        return s;
    }
};

// The keys with a class in this build.
std::vector<const char *> campaignKeys()
{
    static std::vector<QByteArray> keys;
    std::vector<const char *> out;
    if (keys.empty()) {
        for (const QString &k : missionKeys())
            if (k != QLatin1String("survival") && missionClassExists(k))
                keys.push_back(k.toLatin1());
    }
    for (const QByteArray &k : keys)
        out.push_back(k.constData());
    return out;
}

} // namespace

TEST_P(FightSmoke, FightingRunsTheSameEveryTimeWithEffectsOnOrOff)
{
    const Smoke first = fight(false);
    EXPECT_TRUE(first.errors.isEmpty()) << qPrintable(first.errors.join(QLatin1Char('\n')));
    EXPECT_LE(first.peak, 9999);
    const Smoke again = fight(false);
    EXPECT_EQ(again.digest, first.digest);
    const Smoke effects = fight(true);
    EXPECT_EQ(effects.digest, first.digest);
    EXPECT_TRUE(effects.errors.isEmpty()) << qPrintable(effects.errors.join(QLatin1Char('\n')));
}

INSTANTIATE_TEST_SUITE_P(Campaign, FightSmoke, ::testing::Combine(::testing::ValuesIn(campaignKeys()), ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<const char *, int32_t>> &info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param)) + "p";
                         });
