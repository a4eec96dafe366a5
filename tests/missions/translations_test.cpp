// Every text the campaign shows has an English text in "lang": each key with
// a class in this build is played through by the mission driver with effects
// on (so its messages are queued and shown) while every tr() key is recorded;
// the run also keeps the map's `use` list covering every kind the mission
// makes (survival's too). The Game tables' own keys (episode, mission and briefing names of the
// whole mission table, persons, perks, difficulties) are checked as well.

#include "missions/missionfactory.h"
#include "tests/missions/mission_driver.h"
#include "tests/missions/survival_run.h"
#include "tests/support/translation_recorder.h"
#include "world/game.h"

#include <QRegularExpression>
#include <QSet>

using namespace missiontest;

namespace {

std::vector<std::string> campaignKeys()
{
    std::vector<std::string> out;
    for (const QString &k : missionKeys())
        if (k != QLatin1String("survival") && missionClassExists(k))
            out.push_back(k.toStdString());
    return out;
}

class CampaignTexts : public CampaignFixture, public ::testing::WithParamInterface<std::string> {};

} // namespace

TEST_P(CampaignTexts, EveryMessageHasATextAndEveryKindMadeIsInUse)
{
    testsupport::TranslationRecorder recorder;
    QStringList shown;
    DriveOptions options;
    options.key = QString::fromStdString(GetParam());
    options.effects = true;
    options.seed = 77;
    options.afterSoldiers = [&shown] {
        g_missionHooks.showMessage = [&shown](int32_t, const QString &text) { shown << text; };
    };
    const DriveResult r = driveMission(game, log, options);
    ASSERT_TRUE(r.loaded);
    EXPECT_TRUE(r.ended) << qPrintable(r.state);
    const QStringList missing = recorder.missing();
    EXPECT_TRUE(missing.isEmpty()) << "no English text for: " << qPrintable(missing.join(QStringLiteral(", ")));
    // A message shown as its bare key had no text when the mission asked for it.
    for (const auto &k : recorder.keys)
        EXPECT_FALSE(shown.contains(k.second)) << qPrintable(k.first + QLatin1Char(' ') + k.second);
    EXPECT_TRUE(r.contract.filter(QStringLiteral("not in use")).isEmpty())
        << qPrintable(r.contract.join(QLatin1Char('\n')));
}

INSTANTIATE_TEST_SUITE_P(Campaign, CampaignTexts, ::testing::ValuesIn(campaignKeys()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

TEST(GameTexts, EveryKeyOfTheGameTablesHasAnEnglishText)
{
    testsupport::TranslationRecorder recorder;
    Game game;
    // The tables pass every key once at construction; the names and briefings
    // of the whole mission table must be among them.
    for (int e = 1; e <= EpisodeCount; ++e)
        for (int m = 1; m <= g_episodeMissions[e]; ++m)
            for (const char *form : {"e%1m%2name", "e%1m%2briefing"})
                EXPECT_EQ(recorder.keys.count({QStringLiteral("Game"), QString::fromLatin1(form).arg(e).arg(m)}), 1u);
    const QStringList missing = recorder.missing();
    EXPECT_TRUE(missing.isEmpty()) << "no English text for: " << qPrintable(missing.join(QStringLiteral(", ")));
    EXPECT_GE(recorder.keys.size(), size_t(2 * 48 + 7 + 5));
}

TEST_F(CampaignFixture, SurvivalMakesOnlyKindsOfItsUseList)
{
    testsupport::TranslationRecorder recorder;
    const RunResult r = playSurvival(game, 5, 6 * 60000, false);
    std::set<int32_t> kinds;
    for (const Made &m : r.log)
        kinds.insert(m.kind);
    EXPECT_GE(kinds.size(), 3u);
    // The map's own list (the loader reads it only to load pictures).
    QByteArray map;
    ASSERT_TRUE(readGameFile(QStringLiteral("maps/survival.map"), map));
    QSet<QString> used;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<use name=\"(\\w+)\"")).globalMatch(QString::fromUtf8(map));
    while (it.hasNext())
        used.insert(it.next().captured(1));
    for (int32_t kind : kinds)
        EXPECT_TRUE(used.contains(useName(kind))) << "kind " << kind << " is made but not in use";
    const QStringList missing = recorder.missing();
    EXPECT_TRUE(missing.isEmpty()) << "no English text for: " << qPrintable(missing.join(QStringLiteral(", ")));
}
