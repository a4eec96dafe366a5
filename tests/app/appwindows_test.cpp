// The application's windows end with it: those it makes at start and those
// that other windows make on first use (loading, statistics, credits, new
// quest, continue, key binding, end), and the page registry forgets them,
// so a second application in the same process starts from nothing.

#include "tests/app/app_fixture.h"

#include "engine/widgets/page.h"
#include "windows/creditswindow.h"
#include "windows/gamewindows.h"
#include "windows/loadingwindow.h"
#include "windows/lobbywindows.h"
#include "windows/mainwindow.h"
#include "windows/optionswidget.h"
#include "windows/questwindows.h"
#include "windows/statswindow.h"

#include <QPointer>
#include <vector>

using apptest::AppHarness;

namespace {

// Opens every window that the menus and the controller make on first use.
void openWindowsMadeOnFirstUse(App &app)
{
    emit app.client->loadingStarted();
    app.lobbyWindows->gameWindows()->statisticsRequested();
    app.mainWindow->newSlot();
    app.mainWindow->continueSlot();
    app.lobbyWindows->openConnect();
    KeyBindWindow::instance();
    // The end of the campaign: the end window over the main menu.
    if (auto *stats = qobject_cast<StatsWindow *>(page(StatsPage)))
        stats->movieSlot(0);
    app.mainWindow->creditsSlot();
}

template <typename Window>
bool listed(const QList<GWidget *> &windows)
{
    for (GWidget *w : windows)
        if (qobject_cast<Window *>(w))
            return true;
    return false;
}

TEST(AppWindows, EveryWindowAndPageGoesWithTheApplication)
{
    std::vector<QPointer<GWidget>> made;
    {
        AppHarness harness;
        openWindowsMadeOnFirstUse(*harness.app);
        const QList<GWidget *> &windows = harness.app->windows;
        EXPECT_TRUE(listed<LoadingWindow>(windows));
        EXPECT_TRUE(listed<StatsWindow>(windows));
        EXPECT_TRUE(listed<EndWindow>(windows));
        EXPECT_TRUE(listed<NewQuestWindow>(windows));
        EXPECT_TRUE(listed<ContinueWindow>(windows));
        EXPECT_TRUE(listed<KeyBindWindow>(windows));
        EXPECT_TRUE(listed<CreditsWindow>(windows));
        EXPECT_EQ(currentPage(), page(CreditsPage));
        for (int n = 0; n < PageCount; ++n)
            EXPECT_NE(page(n), nullptr) << n;
        for (GWidget *w : windows)
            made.emplace_back(w);
    }
    EXPECT_EQ(gApp, nullptr);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_TRUE(made[i].isNull()) << i;
    for (int n = 0; n < PageCount; ++n)
        EXPECT_EQ(page(n), nullptr) << n;
    EXPECT_EQ(currentPage(), nullptr);
    EXPECT_EQ(KeyBindWindow::existing(), nullptr);
}

// The second application makes its own windows on first use, in its own list,
// instead of finding the first one's.
TEST(AppWindows, ASecondApplicationMakesItsOwnWindows)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AppHarness harness;
        openWindowsMadeOnFirstUse(*harness.app);
        for (int n = 0; n < PageCount; ++n) {
            ASSERT_NE(page(n), nullptr) << n;
            EXPECT_TRUE(harness.app->windows.contains(page(n))) << n;
        }
        ASSERT_NE(KeyBindWindow::existing(), nullptr);
        EXPECT_TRUE(harness.app->windows.contains(KeyBindWindow::existing()));
    }
}

} // namespace
