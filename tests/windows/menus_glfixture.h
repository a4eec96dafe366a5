#pragma once
// The menus on screen under Xvfb with Mesa: an 800 x 600 window of the
// engine with the generated archives, the English texts, the menu art and
// person logos, a controller, the main menu and the quest page made as the
// application makes them, synthetic input in drawing-space units, and
// screenshots (written to the folder named by PELTORIN_SHOTS when it is set)
// with helpers to check them at known points.

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/glwindow.h"
#include "engine/pak.h"
#include "engine/widgets/button.h"
#include "engine/widgets/combobox.h"
#include "engine/widgets/label.h"
#include "engine/widgets/lineedit.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/textview.h"
#include "engine/widgets/page.h"
#include "engine/widgets/resources.h"
#include "engine/widgets/widgetstack.h"
#include "game/client.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "game/hud.h"
#include "game/personlogo.h"
#include "tests/engine/fake_display_modes.h"
#include "tests/engine/shown_frame.h"
#include "tests/support/gl_setup.h"
#include "tests/support/test_support.h"
#include "tests/windows/fake_menu_app.h"
#include "windows/connectwindow.h"
#include "windows/creditswindow.h"
#include "windows/loadingwindow.h"
#include "windows/mainwindow.h"
#include "windows/menuart.h"
#include "windows/moviewindow.h"
#include "windows/optionswidget.h"
#include "windows/questwindows.h"
#include "world/game.h"
#include "world/resources.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace menustest {

// The English texts of the game.
class LangTranslator {
public:
    LangTranslator()
    {
        if (translator.load(testsupport::runFile(QStringLiteral("lang"))))
            QCoreApplication::installTranslator(&translator);
    }
    ~LangTranslator() { QCoreApplication::removeTranslator(&translator); }
    QTranslator translator;
};

class MenusGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *pak : {"pak0.pak", "movie.pak", "music.pak"})
            ASSERT_TRUE(openPak(testsupport::runFile(QLatin1String(pak))));
        app = std::make_unique<GApplication>();
        app->setDisplayModes(std::make_unique<FakeDisplayModes>(
            QVector<DisplayMode>{displayMode(800, 600, 32, 60), displayMode(1024, 768, 32, 60)}));
        ASSERT_NO_FATAL_FAILURE(testsupport::startWindowed(*app, 7, QSize(800, 600))); // 5 units a pixel
        app->glWindow->makeCurrent();
        app->glWindow->input.setWindowSize(QSize(800, 600));
        ASSERT_TRUE(loadWidgetTextures());
        loadMenuArt();
        loadPersonLogos();
        ASSERT_TRUE(loadHudPieces());
        ASSERT_FALSE(g_menuArt.gameLogo.isNull());
        ASSERT_FALSE(personLogo(2).isNull());
        g_gameSetup = GameSetup();
        // A connect of an earlier case leaves its host for the next dialog.
        g_lastHost.clear();
        QDir().mkpath(QStringLiteral("replays"));
        client = new Client;
        g_bloodLevel = 5;
        g_effectsLevel = 5;
        menuApp.bindDefaultKeys();
        menu = new MainWindow; // as the application makes them
        new QuestWindow;
        showPage(menu);
    }

    void TearDown() override
    {
        if (client && client->running)
            client->stopGame(-1);
        while (!app->windows.isEmpty())
            delete app->windows.last();
        client = nullptr;
        releaseMenuArt();
        releasePersonLogos();
        clearHudPieces();
        clearWorldResources();
        releaseWidgetResources();
        app.reset();
        closeAllPaks();
        g_gameSetup = GameSetup();
    }

    // Input in drawing-space units.
    void moveTo(int x, int y) { app->glWindow->input.mouseMove(QPoint(x / 5, y / 5)); }
    void moveTo(const QPoint &p) { moveTo(p.x(), p.y()); }
    void click(const GWidget *w)
    {
        moveTo(w->globalRect().center());
        app->glWindow->input.mousePress(Qt::LeftButton);
        app->glWindow->input.mouseRelease(Qt::LeftButton);
    }
    void type(int storedKey, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, storedKey, Qt::NoModifier, text);
        app->glWindow->input.key(&press);
        QKeyEvent release(QEvent::KeyRelease, storedKey, Qt::NoModifier, text);
        app->glWindow->input.key(&release);
    }
    void settle(int ms = 50)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Paints a frame, keeps it for the checks and, when asked, as a file.
    void shot(const QString &name)
    {
        image = gltest::shownFrame(*app, name);
        ASSERT_EQ(image.size(), QSize(800, 600));
    }
    QRgb at(int x, int y) const { return image.pixel(x / 5, y / 5); }
    // Whether some pixel of a drawing-space rectangle is brighter than v
    // (text or a picture is there).
    bool anyBright(const QRect &r, int v = 150) const
    {
        for (int y = r.top() / 5; y <= r.bottom() / 5; ++y)
            for (int x = r.left() / 5; x <= r.right() / 5; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > v || qGreen(p) > v || qBlue(p) > v)
                    return true;
            }
        return false;
    }

    LangTranslator lang;
    std::unique_ptr<GApplication> app;
    FakeMenuApp menuApp;
    Client *client = nullptr;
    MainWindow *menu = nullptr;
    QImage image;
};

} // namespace menustest
