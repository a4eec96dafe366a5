// The end of the campaign through the controller: E7M6, the last mission,
// ends won 5 s after its gecko dies, toward no mission, so the quest gets no
// record of a mission after it.

#include "tests/game/client_fixture.h"

#include "missions/mission.h"
#include "world/damage.h"
#include "world/monster.h"

#include <QFile>

using clienttest::ClientFixture;
using clienttest::makeSetup;

namespace {

class CampaignEnd : public ClientFixture {};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(CampaignEnd, TheLastMissionEndsWonTowardNoMissionAndWritesNoRecord)
{
    g_gameName = QStringLiteral("e7m6");
    g_episode = 7;
    g_missionNumber = 6;
    makeSetup(1);
    g_gameSetup.name = QStringLiteral("quest");
    ASSERT_TRUE(g_gameSetup.saveQuest());
    const QString questFile = GameSetup::questFilePath(QStringLiteral("quest"));
    const QByteArray saved = fileBytes(questFile);
    ASSERT_FALSE(saved.isEmpty());

    client->startLocalGame();
    ASSERT_TRUE(client->running);
    ASSERT_NE(g_mission, nullptr);
    EXPECT_EQ(g_mission->key(), QStringLiteral("e7m6"));
    EXPECT_EQ(g_mission->exitRegion(), 0);
    // The gecko is the mission's one creature at the start.
    int32_t gecko = 0;
    for (int32_t id = g_allObjects.head; id;) {
        const WorldObject *o = objectById(id);
        id = o->allNext;
        if (o->kind == KindGecko)
            gecko = o->id;
    }
    ASSERT_NE(gecko, 0);
    for (int i = 0; i < 40; ++i)
        step();
    EXPECT_EQ(client->endRequest, Client::NoEnd);
    applyDamage(0, gecko, objectById(gecko)->health + 1.0e6f, 0.0f, 0.0f);
    for (int i = 0; i < 190 && client->endRequest == Client::NoEnd; ++i)
        step();
    EXPECT_EQ(client->endRequest, Client::NoEnd); // 4.75 s after the death
    for (int i = 0; i < 20 && client->endRequest == Client::NoEnd; ++i)
        step();
    ASSERT_EQ(client->endRequest, Client::EndWon);
    EXPECT_EQ(client->nextMission, -1);
    client->pageShown();
    step(); // the end request ends the game
    EXPECT_FALSE(client->timerActive(Client::LocalStepTimer));
    EXPECT_EQ(fileBytes(questFile), saved);
}
