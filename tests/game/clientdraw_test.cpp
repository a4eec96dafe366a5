// The in-game view without a picture: the view transform and the mouse aim
// through its inverse, the HUD message list on the manual clock, the
// mission message and view scale that the missions reach through the
// controller's hooks, the soldier's effects, and a hidden area's reveal
// without a ground to stamp it into.

#include "tests/game/client_fixture.h"

#include "engine/widgets/textview.h"
#include "game/viewtransform.h"
#include "missions/mission.h"
#include "missions/missionworld.h"
#include "world/effect.h"
#include "world/effectkinds.h"
#include "world/game.h"
#include "world/item.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/objectfactory.h"

#include <cmath>

using clienttest::ClientFixture;
using clienttest::makeSetup;

namespace {

constexpr int64_t Cell = 65536;

// A ground of w x h cells whose lower left corner is the cell (20, 20).
ViewMapRect ground(int64_t w, int64_t h)
{
    ViewMapRect r;
    r.left = 20 * Cell;
    r.bottom = 20 * Cell;
    r.width = w * Cell;
    r.height = h * Cell;
    return r;
}

TEST(ViewTransformTable, CentresNarrowMapsAndKeepsTheViewOnWideOnes)
{
    // At scale 32 the view spans 4000 / 0.00032 = 12.5e6 units (190.7
    // cells) across and 9.375e6 (143 cells) up.
    const double s = 0.00032;
    const double spanX = 4000.0 / s, spanY = 3000.0 / s;
    struct Case {
        const char *name;
        ViewMapRect map;
        double cameraX, cameraY; // cells
        // Where the ground's left, right, bottom and top edges land on the
        // drawing space, and the camera's point; NAN where another value
        // decides.
        double left, right, bottom, top;
        double cameraScreenX, cameraScreenY;
    };
    const double n = std::nan("");
    const double w100 = 100 * Cell * s, h60 = 60 * Cell * s, w600 = 600 * Cell * s, h400 = 400 * Cell * s;
    const Case cases[] = {
        {"a narrow low map is centred both ways", ground(100, 60), 30, 30, 2000 - w100 / 2, 2000 + w100 / 2,
         1500 + h60 / 2, 1500 - h60 / 2, n, n},
        {"in the middle of a wide map the camera is the centre", ground(600, 400), 300, 200, n, n, n, n, 2000,
         1500},
        {"at the left edge", ground(600, 400), 25, 200, 0, w600, n, n, n, 1500},
        {"at the right edge", ground(600, 400), 615, 200, 4000 - w600, 4000, n, n, n, 1500},
        {"at the bottom", ground(600, 400), 300, 21, n, n, 3000, 3000 - h400, 2000, n},
        {"at the top", ground(600, 400), 300, 419, n, n, h400, 0, 2000, n},
        {"narrow across, wide up", ground(100, 400), 300, 200, 2000 - w100 / 2, 2000 + w100 / 2, n, n, n, 1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ViewTransform v =
            ViewTransform::make(32.0f, int32_t(c.cameraX * Cell), int32_t(c.cameraY * Cell), c.map);
        const double measured[6] = {v.screenX(c.map.left), v.screenX(c.map.left + c.map.width),
                                    v.screenY(c.map.bottom), v.screenY(c.map.bottom + c.map.height),
                                    v.screenX(int64_t(c.cameraX * Cell)), v.screenY(int64_t(c.cameraY * Cell))};
        const double expected[6] = {c.left, c.right, c.bottom, c.top, c.cameraScreenX, c.cameraScreenY};
        for (int i = 0; i < 6; ++i) {
            if (!std::isnan(expected[i])) {
                EXPECT_NEAR(measured[i], expected[i], 0.01) << "value " << i;
            }
        }
        // A wide axis never shows what lies beyond the ground.
        if (double(c.map.width) >= spanX) {
            EXPECT_LE(v.screenX(c.map.left), 0.01);
            EXPECT_GE(v.screenX(c.map.left + c.map.width), 3999.99);
        }
        if (double(c.map.height) >= spanY) {
            EXPECT_GE(v.screenY(c.map.bottom), 2999.99);
            EXPECT_LE(v.screenY(c.map.bottom + c.map.height), 0.01);
        }
    }
}

// With a band of 320 drawing units (the HUD's bars) at the bottom: a tall
// ground's bottom edge stops at the band's top instead of the view's bottom;
// a low ground whose centred place reaches into the band is lifted clear of
// it; one that fits above the band is centred as before, and the band leaves
// the top edge and the sides alone.
TEST(ViewTransformTable, TheGroundsBottomEdgeStopsAboveABottomBand)
{
    const double s = 0.00032;
    const int band = 320;
    struct Case {
        const char *name;
        ViewMapRect map;
        double cameraY; // cells
        double bottom, top; // where the ground's bottom and top edges land
    };
    const double h400 = 400 * Cell * s, h60 = 60 * Cell * s, h130 = 130 * Cell * s;
    const Case cases[] = {
        {"a tall ground, camera at its bottom", ground(600, 400), 21, 3000 - band, 3000 - band - h400},
        {"a tall ground, camera at its top", ground(600, 400), 419, h400, 0},
        {"a low ground fits above the band: centred", ground(600, 60), 30, 1500 + h60 / 2, 1500 - h60 / 2},
        {"a ground too tall to centre clear of the band: lifted", ground(600, 130), 21, 3000 - band,
         3000 - band - h130},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ViewTransform v = ViewTransform::make(32.0f, int32_t(300 * Cell), int32_t(c.cameraY * Cell), c.map, band);
        EXPECT_NEAR(v.screenY(c.map.bottom), c.bottom, 0.01);
        EXPECT_NEAR(v.screenY(c.map.bottom + c.map.height), c.top, 0.01);
        const ViewTransform plain = ViewTransform::make(32.0f, int32_t(300 * Cell), int32_t(c.cameraY * Cell), c.map);
        EXPECT_EQ(v.offsetX, plain.offsetX);
    }
}

TEST(ViewTransformTable, TheAimIsTheWorldPointUnderTheCursor)
{
    // World y grows upward, drawing y downward: the cursor above the middle
    // of the view aims above its centre. At scale 1 the 900-cell map is
    // narrower than the view and centred; at 32 and 500 the camera is the
    // centre.
    const ViewMapRect map = ground(900, 900);
    const int32_t camX = int32_t(470 * Cell + 12345), camY = int32_t(470 * Cell - 999);
    const double mapMiddle = 470.0 * Cell;
    struct Case {
        float scale;
        int x, y; // drawing space
        double centreX, centreY; // the world point in the middle of the view
    };
    const Case cases[] = {{1.0f, 2000, 1500, mapMiddle, mapMiddle},   {1.0f, 2150, 1400, mapMiddle, mapMiddle},
                          {32.0f, 2000, 1500, double(camX), double(camY)}, {32.0f, 0, 2999, double(camX), double(camY)},
                          {32.0f, 2750, 400, double(camX), double(camY)},  {500.0f, 2001, 1499, double(camX), double(camY)},
                          {500.0f, 4000, 3000, double(camX), double(camY)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " at " << c.x << ", " << c.y);
        const ViewTransform v = ViewTransform::make(c.scale, camX, camY, map);
        const int32_t wx = v.worldX(c.x), wy = v.worldY(c.y);
        // The world point maps back onto the cursor.
        EXPECT_NEAR(v.screenX(wx), c.x, 0.01);
        EXPECT_NEAR(v.screenY(wy), c.y, 0.01);
        // As the aim payload carries it: in steps of 2048 world units.
        const double expectX = (double(c.x) - 2000.0) / double(v.s) + c.centreX;
        const double expectY = (1500.0 - double(c.y)) / double(v.s) + c.centreY;
        EXPECT_NEAR(double(encodeAim(wx)), expectX / 2048.0, 1.0 + 1.0 / double(v.s) / 2048.0);
        EXPECT_NEAR(double(encodeAim(wy)), expectY / 2048.0, 1.0 + 1.0 / double(v.s) / 2048.0);
    }
}

class ClientDraw : public ClientFixture {
protected:
    // The aim command the page's mouse move queued, if any.
    const GameCommand *queuedAim() const
    {
        for (const GameCommand &c : client->localCommands)
            if (c.kind == 15)
                return &c;
        return nullptr;
    }
};

TEST_F(ClientDraw, AMouseMoveOverThePageAimsAtTheWorldPointUnderIt)
{
    startLocal();
    step();
    Trooper *t = unit(1);
    ASSERT_NE(t, nullptr);
    client->cameraX = t->x;
    client->cameraY = t->y;
    client->localCommands.clear();
    GMouseEvent move(GEventType::MouseMove, QPoint(2600, 900), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    client->mouseMoveEvent(&move);
    const GameCommand *aim = queuedAim();
    ASSERT_NE(aim, nullptr);
    int32_t wx = 0, wy = 0;
    client->worldPointAt(2600, 900, wx, wy);
    EXPECT_GT(wx, t->x); // right of the soldier
    EXPECT_GT(wy, t->y); // and above him
    step();
    EXPECT_EQ(t->aimX, decodeAim(encodeAim(wx)));
    EXPECT_EQ(t->aimY, decodeAim(encodeAim(wy)));

    // Paused, the move sends nothing.
    client->localCommands.clear();
    client->paused = true;
    GMouseEvent again(GEventType::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    client->mouseMoveEvent(&again);
    EXPECT_EQ(queuedAim(), nullptr);
}

TEST_F(ClientDraw, MessagesStayFadeAndGoOnTheClock)
{
    client->messageTime = 5000;
    client->messageFade = 2000;
    client->addMessage(QStringLiteral("first"));
    const Client::HudMessage &m = client->hudMessages().first();
    struct Case {
        int after; // ms since the line came
        float alpha;
        bool kept;
    };
    const Case cases[] = {{0, 1.0f, true},     {5000, 1.0f, true},  {5500, 0.75f, true},
                          {6000, 0.5f, true},  {6999, 0.0005f, true}, {7000, 0.0f, false}};
    qint64 at = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        clock.advance(c.after - at);
        at = c.after;
        EXPECT_NEAR(client->messageAlpha(m), c.alpha, 0.0001f);
        client->expireMessages();
        EXPECT_EQ(client->hudMessages().size(), c.kept ? 1 : 0);
        if (!c.kept)
            break;
    }
}

TEST_F(ClientDraw, TheMaximumKeepsTheNewestLinesAndZeroKeepsNone)
{
    struct Case {
        int max;
        QStringList kept;
    };
    const Case cases[] = {
        {0, {}},
        {2, {QStringLiteral("c"), QStringLiteral("d")}},
        {10, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.max);
        client->setMessageMax(10);
        client->setMessageMax(0); // empties the list
        client->setMessageMax(c.max);
        for (const char *text : {"a", "b", "c", "d"})
            client->addMessage(QString::fromLatin1(text));
        EXPECT_EQ(client->messages(), c.kept);
    }
    // Lowering the maximum drops the oldest at once.
    client->setMessageMax(10);
    for (const char *text : {"1", "2", "3", "4", "5"})
        client->addMessage(QString::fromLatin1(text));
    client->setMessageMax(2);
    EXPECT_EQ(client->messages(), QStringList({QStringLiteral("4"), QStringLiteral("5")}));
}

TEST_F(ClientDraw, TheMissionsMessageAndViewScaleReachTheControllerThroughItsHooks)
{
    ASSERT_TRUE(g_missionHooks.showMessage);
    ASSERT_TRUE(g_missionHooks.setViewScale);
    startLocal();
    step();
    // Kind 0: the text in the view, shown for 5500 + 0.1 ms per character.
    const QString text(200, QLatin1Char('x'));
    g_missionHooks.showMessage(1, text);
    EXPECT_FALSE(client->missionMessageShown());
    g_missionHooks.showMessage(0, text);
    EXPECT_TRUE(client->missionMessageShown());
    EXPECT_EQ(client->missionView()->text(), text);
    EXPECT_FALSE(client->missionView()->isHidden());
    EXPECT_EQ(client->missionMessageEnd(), g_gameTime + 5520);
    // The view lets the mouse through to the page.
    EXPECT_TRUE(client->missionView()->testFlag(GWidget::NoMouse));
    EXPECT_TRUE(client->missionView()->viewport()->testFlag(GWidget::NoMouse));

    // The missions' scale is the game's; the player's own stays for the
    // configuration, and the next game starts from it again.
    client->scale = 40.0f;
    setViewScale(30.0f);
    EXPECT_FLOAT_EQ(client->viewScale, 30.0f);
    EXPECT_FLOAT_EQ(client->scale, 40.0f);
    client->stopGame(-1);
    EXPECT_FALSE(client->missionMessageShown());
    startLocal();
    EXPECT_FLOAT_EQ(client->viewScale, 40.0f);

    client.reset();
    EXPECT_FALSE(g_missionHooks.showMessage);
    EXPECT_FALSE(g_missionHooks.setViewScale);
}

TEST_F(ClientDraw, SurvivalSetsItsViewScaleAndKeepsThePlayers)
{
    g_gameName = QStringLiteral("survival");
    startLocal();
    EXPECT_FLOAT_EQ(client->viewScale, 30.0f);
    EXPECT_FLOAT_EQ(client->scale, 32.0f);
}

class ClientEffects : public ClientDraw {
protected:
    void SetUp() override
    {
        ClientDraw::SetUp();
        client->effectsAllowed = true;
    }
    void TearDown() override
    {
        ClientDraw::TearDown();
        g_effectsOn = false;
    }
};

TEST_F(ClientEffects, ATakenPickUpRingsAndTheDetectorPingsWhatStandsOnTheGrid)
{
    startLocal();
    step();
    Trooper *t = unit(1);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(g_effectTypeCounts[TypeWave], 0);
    WorldObject *detector = createObject(KindDetector);
    ASSERT_NE(detector, nullptr);
    detector->setPosition(t->x, t->y);
    int ticks = 0;
    while (!t->hasItem(ItemDetector) && ticks++ < 40)
        step();
    ASSERT_TRUE(t->hasItem(ItemDetector));
    EXPECT_GT(g_effectTypeCounts[TypeWave], 0) << "the pick-up ring";
    for (int i = 0; i < 60 && g_effectTypeCounts[TypeTrooper] == 0; ++i)
        step();
    EXPECT_GT(g_effectTypeCounts[TypeTrooper], 0) << "a detector ping";
}

TEST_F(ClientEffects, AHiddenAreasRevealEndsInItsTimeWithoutAGroundToStampInto)
{
    startLocal();
    ASSERT_TRUE(g_effectsOn);
    ASSERT_TRUE(g_groundTarget.isNull()); // no GL context here
    HiddenArea *secret = g_hiddenAreas.value(QStringLiteral("secret"));
    ASSERT_NE(secret, nullptr);
    secret->revealClock = 1;
    for (int i = 0; i < 79; ++i)
        step();
    EXPECT_NE(secret->revealClock, 0) << "still fading after 1975 ms";
    step();
    EXPECT_EQ(secret->revealClock, 0) << "revealed after 2000 ms";
}

} // namespace

// Every campaign mission starts its four soldiers where the player sees
// them: with the camera on a soldier, at the mission's own view scale, his
// whole footprint lies on the screen and above the HUD's bars.
TEST_F(ClientDraw, EveryMissionStartsItsSoldiersWholeOnTheScreen)
{
    constexpr int HudTop = 2680; // the top of the HUD's bars
    for (int episode = 1; episode <= EpisodeCount; ++episode) {
        for (int mission = 1; mission <= g_episodeMissions[episode]; ++mission) {
            const QString key = QStringLiteral("e%1m%2").arg(episode).arg(mission);
            SCOPED_TRACE(key.toStdString());
            g_gameName = key;
            g_episode = episode;
            g_missionNumber = mission;
            startNetwork(4);
            for (uint32_t slot = 1; slot <= 4; ++slot) {
                const Trooper *t = unit(slot);
                ASSERT_NE(t, nullptr);
                client->cameraX = t->x;
                client->cameraY = t->y;
                const ViewTransform v = client->view();
                const int64_t reach = int64_t(t->footprint) * Cell;
                EXPECT_GE(v.screenX(t->x - reach), 0.0) << "soldier " << slot << " at " << t->cellX << "," << t->cellY;
                EXPECT_LE(v.screenX(t->x + reach), double(ViewTransform::Width))
                    << "soldier " << slot << " at " << t->cellX << "," << t->cellY;
                EXPECT_GE(v.screenY(t->y + reach), 0.0) << "soldier " << slot << " at " << t->cellX << "," << t->cellY;
                EXPECT_LE(v.screenY(t->y - reach), double(HudTop))
                    << "soldier " << slot << " at " << t->cellX << "," << t->cellY;
            }
            client->stopNetwork();
        }
    }
}
