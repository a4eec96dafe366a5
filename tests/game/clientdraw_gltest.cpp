// A survival game drawn in a real window under Xvfb, 1280 x 960: the HUD's
// health bar, a creature where its world position maps, the crosshair under
// the mouse, a fire click over the mission message, the message's end; and
// a replay drawn at once with no soldier of its own.
//
// Set PELTORIN_SHOTS to keep the screenshots as PNG files.

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/glwindow.h"
#include "engine/pak.h"
#include "engine/widgets/page.h"
#include "engine/widgets/textview.h"
#include "game/client.h"
#include "game/gamesetup.h"
#include "game/hud.h"
#include "game/personlogo.h"
#include "game/viewtransform.h"
#include "missions/mission.h"
#include "tests/engine/fake_display_modes.h"
#include "tests/engine/shown_frame.h"
#include "tests/engine/widget_recorder.h"
#include "tests/game/client_fixture.h"
#include "tests/support/test_support.h"
#include "world/clocks.h"
#include "world/effect.h"
#include "world/game.h"
#include "world/item.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/monster.h"
#include "world/objectfactory.h"
#include "world/resources.h"
#include "world/trooper.h"
#include "world/worldobject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int ScreenW = 1280, ScreenH = 960;
constexpr int32_t Cell = 65536;

QPoint pixelOf(double drawX, double drawY)
{
    return QPoint(int(drawX * ScreenW / 4000.0), int(drawY * ScreenH / 3000.0));
}

struct Changed {
    int count = 0;
    double cx = 0, cy = 0;
    int redDominant = 0;
    double redX = 0, redY = 0; // the centre of the red-dominant ones
};

// Pixels that differ between two pictures of the same size.
Changed changedPixels(const QImage &a, const QImage &b, const QRect &within = QRect())
{
    Changed c;
    const QRect area = within.isNull() ? a.rect() : within.intersected(a.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int diff = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            if (diff <= 30)
                continue;
            ++c.count;
            c.cx += x;
            c.cy += y;
            if (qRed(q) > qGreen(q) + 40 && qRed(q) > qBlue(q) + 40) {
                ++c.redDominant;
                c.redX += x;
                c.redY += y;
            }
        }
    }
    if (c.count) {
        c.cx /= c.count;
        c.cy /= c.count;
    }
    if (c.redDominant) {
        c.redX /= c.redDominant;
        c.redY /= c.redDominant;
    }
    return c;
}

int brightPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) > 160 ? 1 : 0;
    return n;
}

class SurvivalView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
        app = std::make_unique<RecordingApp>(log);
        app->setDisplayModes(std::make_unique<FakeDisplayModes>(
            QVector<DisplayMode>{displayMode(ScreenW, ScreenH, 32, 60, 1)}, QSize(ScreenW, ScreenH + 64)));
        app->modeIndex = 11; // 1280 x 960
        app->fullscreen = 0;
        ASSERT_TRUE(app->init());
        settle();
        ASSERT_EQ(app->glWindow->width(), ScreenW);
        ASSERT_EQ(app->glWindow->height(), ScreenH);
        app->glWindow->makeCurrent();
        clearWorldResources();
        ASSERT_TRUE(loadHudPieces());
        loadPersonLogos();
        client = std::make_unique<Client>();
        client->effectsAllowed = true;
        g_effectsOn = true;
        loadCursorTextures();
    }

    void TearDown() override
    {
        if (app && app->glWindow)
            app->glWindow->makeCurrent();
        client.reset();
        clearHudPieces();
        releasePersonLogos();
        clearWorldResources();
        g_effectsOn = false;
        g_gameName.clear();
        app.reset();
        closeAllPaks();
    }

    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void startSurvival()
    {
        clienttest::makeSetup(1);
        g_gameName = QStringLiteral("survival");
        g_episode = 0;
        client->startLocalGame();
        ASSERT_TRUE(client->running);
        showPage(GamePage);
        step();
        ASSERT_NE(soldier(), nullptr);
    }

    Trooper *soldier() const { return client->followedTrooper(); }

    void step(int ticks = 1)
    {
        for (int i = 0; i < ticks && client->running; ++i) {
            clock.advance(25);
            client->singleplayerStep();
        }
    }

    // The frame as the player sees it.
    QImage frame(const char *shotName = nullptr)
    {
        return gltest::shownFrame(*app, QString::fromLatin1(shotName));
    }

    void moveMouseTo(double drawX, double drawY)
    {
        app->glWindow->input.mouseMove(pixelOf(drawX, drawY));
    }

    ManualClock clock{500000};
    EventLog log;
    std::unique_ptr<RecordingApp> app;
    std::unique_ptr<Client> client;
};

TEST_F(SurvivalView, TheHealthBarIsGreenAtFullHealthAndRedAtAQuarter)
{
    startSurvival();
    app->cursorVisible = false;
    Trooper *t = soldier();
    const QPoint fill = pixelOf(650, 2755);
    struct Case {
        const char *name;
        float fraction;
        bool green;
    };
    const Case cases[] = {{"full", 1.0f, true}, {"quarter", 0.25f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t->health = t->maxHealth() * c.fraction;
        const QImage image = frame(c.green ? "health-full" : "health-quarter");
        const QRgb p = image.pixel(fill);
        if (c.green) {
            EXPECT_GT(qGreen(p), 150) << qRed(p) << "," << qGreen(p) << "," << qBlue(p);
            EXPECT_LT(qRed(p), 90);
        } else {
            EXPECT_GT(qRed(p), 150) << qRed(p) << "," << qGreen(p) << "," << qBlue(p);
            EXPECT_GT(qRed(p), 2 * qGreen(p));
        }
        EXPECT_LT(qBlue(p), 90);
    }
    // At a quarter the fill ends a quarter of the way along.
    const QImage quarter = frame();
    EXPECT_LT(qRed(quarter.pixel(pixelOf(1100, 2755))), 120);
}

TEST_F(SurvivalView, TheAbilityBarsShowOnlyWithTheirPerksInTheirTints)
{
    startSurvival();
    app->cursorVisible = false;
    Trooper *t = soldier();
    const QPoint special = pixelOf(2750, 2755), adrenalin = pixelOf(2750, 2905);
    struct Case {
        const char *name;
        int fire, freeze, adrenalinLevel;
        float charge;
        // Expected dominant channel at the special and adrenalin fills:
        // 'r', 'b', 'm' (red and blue), or 0 for no bar.
        char specialTint, adrenalinTint;
    };
    const Case cases[] = {
        {"no perks", 0, 0, 0, 1.0f, 0, 0},
        {"fire and adrenalin", 1, 0, 1, 1.0f, 'r', 'm'},
        {"freeze, half charged", 0, 1, 0, 0.5f, 'b', 0},
    };
    const QImage bare = frame();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t->perkLevel[PerkFire] = c.fire;
        t->perkLevel[PerkFreeze] = c.freeze;
        t->perkLevel[PerkAdrenalin] = c.adrenalinLevel;
        t->elementCharge = c.charge;
        t->adrenalinCharge = c.charge;
        const QImage image = frame(c.fire ? "abilities" : nullptr);
        const struct {
            QPoint at;
            char tint;
        } bars[2] = {{special, c.specialTint}, {adrenalin, c.adrenalinTint}};
        for (const auto &bar : bars) {
            const QRgb p = image.pixel(bar.at);
            if (bar.tint == 0) {
                EXPECT_EQ(p, bare.pixel(bar.at)) << "no bar";
                continue;
            }
            EXPECT_NE(p, bare.pixel(bar.at));
            if (bar.tint == 'r') {
                EXPECT_GT(qRed(p), qBlue(p) + 80);
            }
            if (bar.tint == 'b') {
                EXPECT_GT(qBlue(p), qRed(p) + 80);
            }
            if (bar.tint == 'm') {
                EXPECT_GT(qRed(p), qGreen(p) + 80);
                EXPECT_GT(qBlue(p), qGreen(p) + 50);
            }
        }
    }
    // Half charged, the fill stops half way along the bar.
    EXPECT_EQ(frame().pixel(pixelOf(3300, 2755)), bare.pixel(pixelOf(3300, 2755)));
}

TEST_F(SurvivalView, TheFrameRateTimeAndFragsShowWhenAskedAndTheItemsTheirTime)
{
    startSurvival();
    app->cursorVisible = false;
    Trooper *t = soldier();
    t->kills = 12;
    const QRect fps(pixelOf(3300, 30), pixelOf(3950, 110)), time(pixelOf(50, 30), pixelOf(950, 110)),
        frags(pixelOf(50, 110), pixelOf(950, 190)), items(pixelOf(480, 2380), pixelOf(1200, 2660));
    const QImage off = frame();
    for (const QRect &r : {fps, time, frags, items})
        EXPECT_EQ(brightPixels(off, r), 0);
    client->showFPS = client->showTimer = client->showFrags = true;
    // A detector with its whole time and a shield with a quarter of it.
    t->itemCode[0] = ItemDetector;
    t->itemTime[0] = g_itemDurations[ItemDetector];
    t->itemCode[1] = ItemShield;
    t->itemTime[1] = g_itemDurations[ItemShield] / 4;
    t->itemCount = 2;
    const QImage on = frame("counters");
    for (const QRect &r : {fps, time, frags})
        EXPECT_GT(brightPixels(on, r), 20);
    // Two item rows: the first bar reaches 620 units, the second a quarter.
    EXPECT_NE(on.pixel(pixelOf(1100, 2620)), off.pixel(pixelOf(1100, 2620)));
    EXPECT_NE(on.pixel(pixelOf(650, 2540)), off.pixel(pixelOf(650, 2540)));
    EXPECT_EQ(on.pixel(pixelOf(1100, 2540)), off.pixel(pixelOf(1100, 2540)));
}

TEST_F(SurvivalView, PickUpsAndGunsLyingOnTheGroundShowTheirPictures)
{
    startSurvival();
    app->cursorVisible = false;
    Trooper *t = soldier();
    const QImage bare = frame();
    struct Case {
        const char *name;
        int kind;
        int dx; // cells east of the soldier
    };
    const Case cases[] = {{"a detector", KindDetector, -30}, {"the soldier's rocket launcher", 39, 30}};
    for (const Case &c : cases) {
        WorldObject *o = createObject(c.kind);
        ASSERT_NE(o, nullptr) << c.name;
        o->setPosition(t->x + c.dx * Cell, t->y - 20 * Cell);
    }
    const QImage shown = frame("pick-ups");
    const ViewTransform v = client->view();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = pixelOf(v.screenX(t->x + c.dx * Cell), v.screenY(t->y - 20 * Cell));
        const Changed near = changedPixels(bare, shown, QRect(at.x() - 20, at.y() - 20, 40, 40));
        EXPECT_GT(near.count, 40) << "its picture is drawn";
        // The corona only lights the ground: nothing gets darker.
        int darker = 0;
        for (int y = at.y() - 20; y < at.y() + 20; ++y)
            for (int x = at.x() - 20; x < at.x() + 20; ++x)
                darker += qGray(shown.pixel(x, y)) + 25 < qGray(bare.pixel(x, y)) ? 1 : 0;
        if (c.kind == KindDetector) {
            EXPECT_EQ(darker, 0);
        }
    }
}

TEST_F(SurvivalView, ACreatureIsDrawnWhereItsWorldPositionMaps)
{
    startSurvival();
    app->cursorVisible = false;
    const QImage before = frame("survival");
    Trooper *t = soldier();
    // A spider painted red, 12 cells east and 6 north of the soldier.
    WorldObject *spider = createObject(KindSpider);
    ASSERT_NE(spider, nullptr);
    const int32_t x = t->x + 12 * Cell, y = t->y + 6 * Cell;
    spider->setPosition(x, y);
    spider->color = GColor(1.0f, 0.0f, 0.0f, 1.0f);
    const QImage after = frame("creature");
    const Changed c = changedPixels(before, after);
    ASSERT_GT(c.count, 20);
    const ViewTransform v = client->view();
    const QPoint expected = pixelOf(v.screenX(x), v.screenY(y));
    // The red body (its shadow falls beside it).
    EXPECT_GT(c.redDominant, c.count / 3);
    EXPECT_NEAR(c.redX, expected.x(), 6.0);
    EXPECT_NEAR(c.redY, expected.y(), 6.0);
}

TEST_F(SurvivalView, TheCrosshairFollowsTheMouse)
{
    startSurvival();
    app->cursorVisible = true;
    moveMouseTo(1200, 1000);
    const QImage first = frame("crosshair");
    moveMouseTo(2800, 2000);
    const QImage second = frame();
    const QPoint a = pixelOf(1200, 1000), b = pixelOf(2800, 2000);
    const int r = 60;
    const Changed nearA = changedPixels(first, second, QRect(a.x() - r, a.y() - r, 2 * r, 2 * r));
    const Changed nearB = changedPixels(first, second, QRect(b.x() - r, b.y() - r, 2 * r, 2 * r));
    const Changed all = changedPixels(first, second);
    EXPECT_GT(nearA.count, 20) << "the crosshair left its first place";
    EXPECT_GT(nearB.count, 20) << "and is drawn at the second";
    EXPECT_GE(nearA.count + nearB.count, all.count * 9 / 10) << "nothing else moved";
    // The aim follows the same point.
    int32_t wx = 0, wy = 0;
    client->worldPointAt(2800, 2000, wx, wy);
    step();
    EXPECT_EQ(soldier()->aimX, decodeAim(encodeAim(wx)));
    EXPECT_EQ(soldier()->aimY, decodeAim(encodeAim(wy)));
}

TEST_F(SurvivalView, AClickOverTheMissionMessageFiresAndTheMessageGoesAfterItsTime)
{
    startSurvival();
    app->cursorVisible = false;
    const QString text = QStringLiteral("Hold the line. They come from every side.");
    g_missionHooks.showMessage(0, text);
    const QRect view(pixelOf(700, 200), pixelOf(2699, 599));
    const QImage shown = frame("mission-message");
    EXPECT_GT(brightPixels(shown, view), 50) << "the text is drawn";

    moveMouseTo(1500, 400);
    EXPECT_EQ(app->cursorDraw, client->cursorDraw) << "the crosshair over the message";
    log.clear();
    app->glWindow->input.mousePress(Qt::LeftButton);
    app->glWindow->input.mouseRelease(Qt::LeftButton);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("app:press 1500,400"))) << log.lines.join(QLatin1Char('|')).toStdString();

    // 5500 ms and 0.1 ms per character of game time.
    const int32_t end = client->missionMessageEnd();
    EXPECT_EQ(end - g_gameTime, 5500 + int32_t(text.size()) / 10);
    while (g_gameTime + 25 <= end)
        step();
    frame();
    EXPECT_TRUE(client->missionMessageShown());
    step(2);
    const QImage gone = frame("mission-message-gone");
    EXPECT_FALSE(client->missionMessageShown());
    EXPECT_TRUE(client->missionView()->isHidden());
    EXPECT_EQ(brightPixels(gone, view), 0);
}

TEST_F(SurvivalView, AReplayIsDrawnAtOnceWithoutASoldierOfItsOwn)
{
    startSurvival();
    step(120);
    const int recorded = client->frameCount;
    client->stopGame(-1);
    int drawn = 0;
    int32_t cameraX = 0, cameraY = 0;
    client->timedRunFrame = [&](int frame) {
        ++drawn;
        if (frame == 60) {
            // The view loses its soldier: it keeps its place and the HUD
            // reads no unit.
            client->followedUnit = 0;
            cameraX = client->cameraX;
            cameraY = client->cameraY;
        }
    };
    ASSERT_TRUE(client->playReplay(lastReplayPath(), true, true, false)) << client->replayError();
    EXPECT_EQ(client->ownSlot, 0u);
    EXPECT_EQ(client->lastTimedRun().frames, recorded);
    EXPECT_EQ(client->lastTimedRun().badFrame, 0);
    EXPECT_EQ(drawn, recorded);
    EXPECT_EQ(client->cameraX, cameraX);
    EXPECT_EQ(client->cameraY, cameraY);
}


// A campaign mission on screen.
class CampaignView : public SurvivalView {
protected:
    // The mission's frame with the soldier moved to the cell (the episode
    // and mission numbers are reset afterwards); null when it did not run.
    QImage campaignShot(int32_t episode, int32_t mission, int32_t x, int32_t y, const char *name)
    {
        clienttest::makeSetup(1);
        g_gameSetup.player(1)->mission(episode * 100 + mission)->available = 1;
        g_episode = episode;
        g_missionNumber = mission;
        QImage shot;
        client->startLocalGame();
        if (client->running) {
            showPage(GamePage);
            step();
            if (Trooper *t = soldier()) {
                app->cursorVisible = false;
                t->removeFromGrid();
                t->setPosition(x * Cell, y * Cell);
                step();
                shot = frame(name);
            }
        }
        g_episode = 0;
        g_missionNumber = 0;
        return shot;
    }
    // The grey of the shot at a cell of the map.
    int greyAt(const QImage &shot, double cx, double cy) const
    {
        const ViewTransform v = client->view();
        return qGray(shot.pixel(pixelOf(v.screenX(int32_t(cx * Cell)), v.screenY(int32_t(cy * Cell)))));
    }
    // The brightest grey of the shot along a row of the map, from cell x0 to x1.
    int brightestAlong(const QImage &shot, double x0, double x1, double cy) const
    {
        int brightest = 0;
        for (double cx = x0; cx <= x1; cx += 0.125)
            brightest = std::max(brightest, greyAt(shot, cx, cy));
        return brightest;
    }
};

// A campaign map on screen: E1M8's generated ground shows its rock where the
// map's wall outline lies, and floor beside it.
TEST_F(CampaignView, ACampaignMapShowsItsRockWhereItsWallsLie)
{
    // Beside the rock wall that runs from 68,126 to 80,200.
    const QImage shot = campaignShot(1, 8, 62, 160, "e1m8");
    ASSERT_FALSE(shot.isNull());
    const int rock = greyAt(shot, 74.5, 170.5), floor = greyAt(shot, 52.5, 170.5), floorEast = greyAt(shot, 92.5, 170.5);
    EXPECT_LT(rock + 15, floor) << "rock " << rock << ", floor " << floor;
    EXPECT_LT(rock + 15, floorEast);
}

// E3M1's exit lies in a walled yard behind a lightning door.
TEST_F(CampaignView, E3M1ShowsTheDoorOfItsWalledExit)
{
    // West of the door (379,45 - 379,85) that shuts the exit's yard.
    const QImage shot = campaignShot(3, 1, 360, 65, "e3m1");
    ASSERT_FALSE(shot.isNull());
    // The door's bolts zigzag up to two cells either side of its line, drawn
    // with the process's rand(), whose draws earlier cases have moved on.
    const int door = brightestAlong(shot, 377.0, 381.0, 60.5), floor = greyAt(shot, 366.5, 60.5),
              wall = greyAt(shot, 400.5, 42.0);
    EXPECT_GT(door, floor + 40) << "the door and its lightning stand out";
    EXPECT_LT(wall + 15, floor) << "the yard's wall is rock";
}

} // namespace
