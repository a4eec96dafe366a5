// The running game inside the whole application under Xvfb, played with
// synthetic keys on a manual clock: the movement keys take the soldier the
// way they say on the screen, whatever the view's scale.

#include "engine/clock.h"
#include "engine/widgets/button.h"
#include "engine/widgets/page.h"
#include "game/client.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/viewtransform.h"
#include "tests/app/app_window_fixture.h"
#include "windows/loadingwindow.h"
#include "world/trooper.h"

#include <QDir>
#include <cmath>

namespace {

constexpr double Cell = 65536.0;

class InGame : public apptest::AppWindowFixture {
protected:
    void TearDown() override
    {
        if (app && app->client && app->client->running)
            app->client->stopGame(-1);
    }
    // A quest whose first player may play the mission, started as the
    // loading window's button starts it.
    void play(int episode, int mission)
    {
        start(false);
        g_gameSetup.clear();
        SetupPlayer *p = g_gameSetup.addPlayer(1);
        p->person = 0;
        p->mission(episode * 100 + mission)->available = 1;
        g_gameSetup.name = QStringLiteral("quest01");
        QDir().mkpath(QStringLiteral("replays/quest01"));
        app->client->startGame(episode, mission);
        auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
        ASSERT_NE(loading, nullptr);
        ASSERT_EQ(currentPage(), loading);
        run(200);
        ASSERT_TRUE(loading->playButton->isVisible()) << loading->playButton->text().toStdString();
        click(loading->playButton);
        ASSERT_EQ(currentPage(), app->client) << currentPage()->metaObject()->className() << " "
                                              << loading->playButton->text().toStdString() << " windows "
                                              << app->windows.size();
        ASSERT_TRUE(app->client->running);
        run(500);
        soldier = app->client->followedTrooper();
        ASSERT_NE(soldier, nullptr);
    }
    // Runs the game for ms of game-clock time in 25 ms steps.
    void run(int ms)
    {
        for (int t = 0; t < ms; t += 25) {
            clock.advance(25);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        app->glWindow->repaint();
    }
    // Where the view draws a world point (drawing space).
    QPointF drawn(const ViewTransform &v, double x, double y) const
    {
        return QPointF(v.screenX(int64_t(x)), v.screenY(int64_t(y)));
    }

    ManualClock clock{1000};
    Trooper *soldier = nullptr;
};

TEST_F(InGame, TheMovementKeysWalkTheSoldierTheirWayOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(play(1, 1));
    struct Move {
        int key;
        const char *name;
        int dx, dy; // the sign of the drawn position's change (drawing space, y downward)
    };
    const Move moves[] = {{'W', "forward", 0, -1}, {'S', "back", 0, 1}, {'A', "left", -1, 0}, {'D', "right", 1, 0}};
    for (const float scale : {32.0f, 10.0f, 120.0f}) {
        app->client->viewScale = scale;
        for (const Move &m : moves) {
            SCOPED_TRACE(QStringLiteral("scale %1, %2").arg(double(scale)).arg(QLatin1String(m.name)).toStdString());
            app->glWindow->repaint();
            const double x0 = soldier->x, y0 = soldier->y;
            key(QEvent::KeyPress, m.key);
            run(600);
            key(QEvent::KeyRelease, m.key);
            run(300);
            // Where he stood and where he stands, as the latest frame draws them.
            const ViewTransform v = app->client->view();
            const QPointF before = drawn(v, x0, y0), after = drawn(v, soldier->x, soldier->y);
            const double step = v.s * Cell; // one cell in drawing units
            const double dx = after.x() - before.x(), dy = after.y() - before.y();
            const double along = m.dx != 0 ? dx * m.dx : dy * m.dy, across = m.dx != 0 ? dy : dx;
            EXPECT_GT(along, 2.0 * step) << dx << ", " << dy;
            EXPECT_LT(std::abs(across), along / 4.0) << dx << ", " << dy;
        }
    }
}

} // namespace
