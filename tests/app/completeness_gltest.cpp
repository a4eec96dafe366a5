// The generated data is complete by the game's own requests: the whole
// application runs from a clean folder (only the archives and "lang") under
// Xvfb with effects on, while every file a loader asks for is recorded with
// whether it was found and taken. The run: the intro to its end, the start-up
// and every main window, every map of the game names that this build holds
// played for a few seconds (the persons taking turns, so that all five are in
// play), the outro and every game music track. Then every request must be met
// by an archive entry of exactly that name and decode, every sheet must hold
// the frame grid its loader cuts, and every key passed through tr() must have
// an English text.

#include "engine/clock.h"
#include "engine/pak.h"
#include "engine/sounddecode.h"
#include "engine/widgets/button.h"
#include "engine/widgets/page.h"
#include "game/appsettings.h"
#include "game/client.h"
#include "game/clientstate.h"
#include "game/gamesetup.h"
#include "missions/missionfactory.h"
#include "tests/app/app_window_fixture.h"
#include "tests/support/translation_recorder.h"
#include "windows/mainwindow.h"
#include "windows/moviewindow.h"
#include "windows/optionswidget.h"
#include "windows/questwindows.h"
#include "world/map.h"
#include "world/resources.h"

#include <QRegularExpression>
#include <QSet>
#include <map>
#include <vector>

namespace {

class GameData : public apptest::AppWindowFixture {
protected:
    void SetUp() override
    {
        g_gameFileWatcher = [this](const GameFileRequest &r) { requests.push_back(r); };
    }
    void TearDown() override { g_gameFileWatcher = nullptr; }

    // Steps a movie on the manual clock until it ends (bounded).
    void playThrough(MovieWindow *movie, const std::function<bool()> &playing)
    {
        for (int i = 0; i < 4000 && playing(); ++i) {
            clock.advance(MovieWindow::FramePeriod);
            movie->step();
        }
        EXPECT_FALSE(playing()) << movie->movieName().toStdString() << " did not end";
    }

    // Opens each main-menu window and closes it again with Escape.
    void openMainWindows()
    {
        MainWindow *menu = app->mainWindow;
        for (int b = 0; b < 7; ++b) {
            showPage(MainPage);
            click(menu->buttons[b]);
            settle(30);
            if (b == 0 && menu->newQuest && menu->newQuest->isVisible()) {
                type(GKey::Return); // on to the person choice
                settle(30);
            }
            if (b == 4 && menu->options)
                for (GButton *p : menu->options->pageButtons) {
                    click(p);
                    settle(20);
                }
            type(GKey::Escape);
            type(GKey::Escape);
        }
        for (int p = 0; p < PageCount; ++p)
            if (p != GamePage && page(p)) {
                showPage(p);
                settle(30);
            }
        showPage(MainPage);
    }

    // Plays a game name for a few seconds of game time with one player of
    // the given person.
    void playMap(const QString &name, int person)
    {
        g_gameSetup.clear();
        SetupPlayer *player = g_gameSetup.addPlayer(1);
        player->name = QStringLiteral("Tester");
        player->person = person;
        if (name == QLatin1String("survival")) {
            g_episode = 0;
            g_missionNumber = 0;
            g_gameName = name;
        } else {
            g_episode = name.mid(1, name.indexOf(QLatin1Char('m')) - 1).toInt();
            g_missionNumber = name.mid(name.indexOf(QLatin1Char('m')) + 1).toInt();
        }
        app->client->startLocalGame();
        EXPECT_TRUE(g_map.loaded()) << name.toStdString();
        EXPECT_EQ(g_gameName, name);
        showPage(GamePage);
        for (int i = 0; i < 8; ++i) {
            clock.advance(500);
            app->client->singleplayerStep();
            settle(5);
        }
        app->client->stopGame(MainPage);
    }

    ManualClock clock{1000};
    std::vector<GameFileRequest> requests;
};

TEST_F(GameData, EveryFileTheGameAsksForIsInItsArchiveAndDecodes)
{
    start(true);
    testsupport::TranslationRecorder texts;
    ASSERT_NE(app->intro, nullptr);
    playThrough(app->intro, [this] { return app->intro && app->intro->isPlaying(); });
    settle(50);
    ASSERT_EQ(currentPage(), app->mainWindow);

    openMainWindows();

    // Every game name whose map this build holds.
    QStringList played;
    for (const QString &name : missionKeys()) {
        if (!findPakEntry(QStringLiteral("maps/") + name + QStringLiteral(".map")))
            continue;
        SCOPED_TRACE(name.toStdString());
        playMap(name, played.size() % PersonFamilyCount);
        played << name;
    }
    EXPECT_GE(played.size(), 10) << "played: " << played.join(QLatin1Char(' ')).toStdString();
    std::printf("maps played: %s\n", qPrintable(played.join(QLatin1Char(' '))));

    // The outro, and the game music until every track has been asked for.
    MovieWindow outro;
    outro.play(QStringLiteral("outro"));
    playThrough(&outro, [&outro] { return outro.isPlaying(); });
    const int tracks = g_appSettings.musicTrackCount;
    EXPECT_GE(tracks, 2);
    QSet<QString> asked;
    for (int i = 0; i < 500 && asked.size() < tracks; ++i) {
        app->musicCue(Client::GameMusic, 0);
        for (const GameFileRequest &r : requests)
            if (r.path.startsWith(QLatin1String("music/track")))
                asked.insert(r.path);
    }
    EXPECT_EQ(asked.size(), tracks);
    app->musicCue(Client::MenuMusic, 0);

    // Every request met by an archive entry of exactly that name, and taken;
    // a numbered movie ends at its first missing frame, which is no fault.
    const QRegularExpression numberedFrame(QStringLiteral("^movie/(\\w+)/(\\d{5})\\.jpg$"));
    std::map<QString, int> byPrefix;
    QSet<QString> seen;
    for (const GameFileRequest &r : requests) {
        if (seen.contains(r.path))
            continue;
        seen.insert(r.path);
        const QRegularExpressionMatch frame = numberedFrame.match(r.path);
        if (frame.hasMatch() && !r.found) {
            const int n = frame.captured(2).toInt();
            EXPECT_GE(n, 25) << "a short movie: " << r.path.toStdString();
            EXPECT_TRUE(findPakEntry(movieFramePath(frame.captured(1), n - 1))) << r.path.toStdString();
            continue;
        }
        ++byPrefix[r.path.section(QLatin1Char('/'), 0, 0)];
        EXPECT_TRUE(r.found && findPakEntry(r.path)) << "missing: " << r.path.toStdString();
        EXPECT_TRUE(r.decoded) << "does not decode: " << r.path.toStdString();
        // Streams only read their header when opened: decode them whole.
        if (r.path.endsWith(QLatin1String(".ogg"))) {
            QByteArray bytes;
            DecodedSound sound;
            EXPECT_TRUE(readPakFile(r.path, bytes) && decodeVorbis(bytes, sound)) << r.path.toStdString();
        }
    }
    for (const char *family : {"fonts", "textures", "sound", "music", "movie", "maps"})
        EXPECT_GT(byPrefix[QLatin1String(family)], 0) << family;
    EXPECT_TRUE(seen.contains(QStringLiteral("music/menu.ogg")));
    std::printf("%d files asked for\n", int(seen.size()));

    // Every sheet holds the grid its loader cuts, with a drawing in every
    // cell a frame takes (the mask, or the picture for sheets without one).
    EXPECT_GE(g_resourceReads.sheets.size(), size_t(PersonFamilyCount + 3));
    for (const auto &s : g_resourceReads.sheets) {
        SCOPED_TRACE(s.first.toStdString());
        const QString maskFile = s.first.left(s.first.size() - 4) + QStringLiteral("Mask.jpg");
        const GImage picture(findPakEntry(maskFile) ? maskFile : s.first);
        ASSERT_FALSE(picture.isNull());
        const ResourceReads::Sheet &grid = s.second;
        EXPECT_EQ(picture.width() % grid.cols, 0);
        EXPECT_EQ(picture.height() % grid.rows, 0);
        const int cw = picture.width() / grid.cols, ch = picture.height() / grid.rows;
        for (const auto &cell : grid.cells) {
            ASSERT_LT(cell.first, grid.cols);
            ASSERT_LT(cell.second, grid.rows);
            const QImage piece = picture.image().copy(cell.first * cw, cell.second * ch, cw, ch);
            int lit = 0;
            for (int y = 0; y < piece.height(); y += 2)
                for (int x = 0; x < piece.width(); x += 2)
                    lit += qGray(piece.pixel(x, y)) > 40;
            EXPECT_GT(lit, 4) << "empty frame cell " << cell.first << "," << cell.second;
        }
    }

    const QStringList missing = texts.missing();
    EXPECT_TRUE(missing.isEmpty()) << "no English text for: " << qPrintable(missing.join(QStringLiteral(", ")));
}

} // namespace
