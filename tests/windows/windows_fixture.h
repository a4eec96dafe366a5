#pragma once
// The in-game and lobby windows without a display: the widget toolkit's
// headless application and input router, a controller on the generated test
// map with time from a ManualClock, the network side and the in-game
// windows made as the application makes them, and helpers to find the
// message box that is showing.

#include "engine/console.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/page.h"
#include "game/clientnet.h"
#include "game/server.h"
#include "tests/engine/widgets/widget_fixture.h"
#include "tests/game/client_fixture.h"
#include "tests/support/test_support.h"
#include "windows/gamewindows.h"

#include <functional>

namespace windowstest {

using testsupport::waitFor;

// A page that only counts its hooks (the menus this front end leads to).
class StubPage : public PageWidget {
public:
    explicit StubPage(int number) : PageWidget(number) { setFullScreenGeometry(); }
    void pageShown() override { ++shown; }
    int shown = 0;
};

class WindowsTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE(openPak(testsupport::runFile(QStringLiteral("pak0.pak"))));
        testsupport::writeFile(QStringLiteral("maps/test.scr"), clienttest::testScript());
        con = std::make_unique<Console>();
        client = new Client;
        client->effectsAllowed = false;
        net = new ClientNet(client);
        windows = new GameWindows;
        mainPage = new StubPage(MainPage);
        questPage = new StubPage(QuestPage);
        g_gameName = QStringLiteral("test");
        g_episode = 0;
        g_missionNumber = 0;
        g_replaySpeed = 1;
        g_useHard = false;
        g_useJady = false;
    }

    void TearDown() override
    {
        delete windows;
        delete net;
        delete client;
        delete g_server;
        g_players.clear();
        g_gameSetup = GameSetup();
        g_gameName.clear();
        con.reset();
        WidgetTest::TearDown();
        closeAllPaks();
    }

    // The message box on top, or null.
    static GMessageBox *messageBox()
    {
        for (int i = gApp->windows.size() - 1; i >= 0; --i) {
            auto *box = qobject_cast<GMessageBox *>(gApp->windows.at(i));
            if (box && box->isVisible())
                return box;
        }
        return nullptr;
    }
    static QString messageText()
    {
        GMessageBox *box = messageBox();
        return box ? box->textLabel()->text() : QString();
    }
    // Presses the message box's button with that code.
    static void answer(int code)
    {
        GMessageBox *box = messageBox();
        ASSERT_NE(box, nullptr);
        for (int i = 0; i < box->buttonCount(); ++i) {
            if (box->buttonCode(i) == code) {
                box->button(i)->click(false);
                widgettest::eventLoopTurn();
                return;
            }
        }
        FAIL() << "no button " << code;
    }
    // Closes every message box (their answers go where they go).
    static void closeBoxes()
    {
        while (GMessageBox *box = messageBox())
            box->close();
        widgettest::eventLoopTurn();
    }
    // Clicks a widget through the router at its centre.
    void clickOn(GWidget *w) { click(w->globalRect().center()); }


    ManualClock clock{100000};
    std::unique_ptr<Console> con;
    Client *client = nullptr;
    ClientNet *net = nullptr;
    GameWindows *windows = nullptr;
    StubPage *mainPage = nullptr;
    StubPage *questPage = nullptr;
};

} // namespace windowstest
