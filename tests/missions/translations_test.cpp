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
#include "missions/missionworld.h"
#include "world/game.h"
#include "world/map.h"
#include "world/monster.h"
#include "world/trooper.h"

#include <QRegularExpression>
#include <QSet>
#include <QPoint>
#include <QTranslator>
#include <functional>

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

namespace {

// The English text of a key.
QString englishText(const char *context, const QString &key)
{
    QTranslator lang;
    if (!lang.load(testsupport::runFile(QStringLiteral("lang"))))
        return QString();
    return lang.translate(context, key.toLatin1().constData());
}

// "north" when the point lies above the reference on the screen (world y
// grows upward), else "south"; "east" right of it, else "west".
QString northOrSouth(int32_t y, int32_t referenceY)
{
    return y > referenceY ? QStringLiteral("north") : QStringLiteral("south");
}
QString eastOrWest(int32_t x, int32_t referenceX)
{
    return x > referenceX ? QStringLiteral("east") : QStringLiteral("west");
}

// The cell of the first living creature of the kind, ticking until one
// stands (-1, -1 when none comes within the bound).
QPoint cellOfFirst(MissionDriver &d, int32_t kind, int32_t boundMs)
{
    while (g_gameTime < boundMs) {
        for (int32_t id = g_sideLists[2].head; id;) {
            const WorldObject *o = objectById(id);
            if (!o)
                break;
            id = o->sideNext;
            if (o->kind == kind && o->placed)
                return QPoint(o->x >> 16, o->y >> 16);
        }
        d.tick();
    }
    return QPoint(-1, -1);
}

class BriefingWords : public CampaignFixture {};

} // namespace

// Where a briefing or a mission's message says the way out lies, or from
// where the creatures come, the mission agrees (north is up the screen).
TEST_F(BriefingWords, CompassWordsAreWhereTheMissionsPutThings)
{
    struct Case {
        const char *key;
        const char *context; // the text's: "Game" for a briefing, else the mission's class
        const char *text;    // its key, empty for the briefing
        const char *phrase;  // %1: the direction the mission gives
        // The direction, from the loaded mission.
        std::function<QString(MissionDriver &)> direction;
    };
    const auto exitFromStart = [](MissionDriver &d) {
        const WorldObject *exit = objectById(g_mission->exitRegion());
        const Trooper *s = d.soldier(1);
        return exit && s ? northOrSouth(exit->y >> 16, s->y >> 16) : QString();
    };
    // From which half of the map the first of the kind comes, after a
    // set-up step.
    const auto comesFrom = [](int32_t kind, int32_t boundMs, bool across,
                              std::function<void(MissionDriver &)> setUp = nullptr) {
        return [=](MissionDriver &d) {
            if (setUp)
                setUp(d);
            const QPoint cell = cellOfFirst(d, kind, boundMs);
            if (cell.x() < 0)
                return QString();
            return across ? eastOrWest(cell.x(), g_map.width / 2) : northOrSouth(cell.y(), g_map.height / 2);
        };
    };
    // The first step into the middle of E6M2's halls wakes them.
    const auto intoTheHalls = [](MissionDriver &d) { setObjectCell(d.soldier(1), 235, 120); };
    const Case cases[] = {
        {"e1m2", "Game", "", "to %1", exitFromStart},
        {"e3m4", "Game", "", "the %1 bank", exitFromStart},
        {"e3m5", "Game", "", "the way %1 opens", exitFromStart},
        {"e1m7", "Game", "", "crawls in from the %1", comesFrom(KindFarshman, 40000, false)},
        {"e6m2", "Game", "", "spiders from the %1", comesFrom(KindSpider, 20000, false, intoTheHalls)},
        {"e6m2", "Game", "", "lightworms from the %1", comesFrom(KindLightworm, 20000, false, intoTheHalls)},
        {"e1m1", "E1M1", "zombie", "from the %1", comesFrom(KindZombie, 6000, true)},
        {"e2m5", "E2M5", "farshman", "from the %1", comesFrom(KindFarshman, 100000, false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.phrase);
        MissionDriver d(game, log, quiet(c.key, 1));
        ASSERT_TRUE(d.load());
        const QString direction = c.direction(d);
        ASSERT_FALSE(direction.isEmpty());
        const QString key = *c.text ? QLatin1String(c.text) : QStringLiteral("%1briefing").arg(QLatin1String(c.key));
        const QString text = englishText(c.context, key);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.phrase).arg(direction)))
            << "the mission puts it " << qPrintable(direction) << ": " << qPrintable(text);
        d.finish();
        g_map.unload();
    }
}
