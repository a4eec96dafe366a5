// The menus on screen under Xvfb with Mesa: a new quest played from the main
// menu with synthetic input down to the running game, the movies' pictures
// and their end, and screenshots of every screen (written to the folder
// named by PELTORIN_SHOTS when it is set) checked at known points.

#include "tests/windows/menus_glfixture.h"

#include "windows/creditswindow.h"

using namespace menustest;

namespace {

// A campaign map of the test's own: the generated test map and a script
// that places the soldier.
void writeFirstMissionMap()
{
    // The map is read from the source tree rather than the archive and written as the loose file
    // maps/e1m1.map, the name the next test's startGame(1, 1) also reads, so episode one's first
    // mission loads the generated test map.
    QFile map(QStringLiteral(PELTORIN_SOURCE_DIR "/data/files/pak0/maps/test.map"));
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    testsupport::writeFile(QStringLiteral("maps/e1m1.map"), map.readAll());
    testsupport::writeFile(QStringLiteral("maps/e1m1.scr"),
                           "slot onStart\n{\nPlace(Trooper(1), 26, 34)\n}\n");
}

// Every step goes through the router as a player's input would, and each screenshot is followed by
// a pixel check of something that must be drawn at that point.
TEST_F(MenusGlTest, ANewQuestFromTheMainMenuToTheRunningGame)
{
    // Written before any click, since choosing the person at the end starts the mission at once.
    writeFirstMissionMap();
    shot(QStringLiteral("01-main-menu"));
    EXPECT_GT(qRed(at(1200 + 1150, 150 + 1150)), 100); // the game logo, red
    // Something bright must be drawn inside the first button's rectangle.
    EXPECT_TRUE(anyBright(menu->buttons[0]->globalRect()));

    click(menu->buttons[0]); // "new game"
    NewQuestWindow *quest = menu->newQuest;
    ASSERT_NE(quest, nullptr);
    ASSERT_TRUE(quest->isVisible());
    // The dialog puts the focus on the name, so the keys typed below go into it without a click.
    ASSERT_TRUE(quest->nameEdit->hasFocus());
    // Twenty backspaces clear any default name of up to twenty characters before the new one is
    // typed.
    for (int i = 0; i < 20; ++i)
        type(GKey::Backspace);
    // type() sends a key code and the text that key produces; the codes are upper-case letters,
    // and the text decides what the edit receives.
    type('A', QStringLiteral("A"));
    type('N', QStringLiteral("n"));
    type('N', QStringLiteral("n"));
    EXPECT_EQ(quest->nameEdit->text(), QStringLiteral("Ann"));
    // The pointer rests over the players button so the screenshot shows it hovered.
    moveTo(quest->playersButton->globalRect().center());
    shot(QStringLiteral("02-new-quest"));
    // The players button was never clicked, so the quest is for one player and OK opens the person
    // dialog.
    click(quest->okButton);
    ASSERT_NE(quest->singleWindow, nullptr);
    ASSERT_TRUE(quest->singleWindow->isVisible());
    moveTo(quest->singleWindow->personButtons[2]->globalRect().center());
    shot(QStringLiteral("03-person"));
    // The portraits are loaded by the time the person dialog is on screen.
    EXPECT_FALSE(g_portraits.image[2].isNull());

    // Choosing a person saves the quest, starts the client and shows the loading page, all within
    // this click.
    click(quest->singleWindow->personButtons[2]);
    auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(currentPage(), loading);
    ASSERT_TRUE(client->running);
    EXPECT_EQ(loading->playButton->text(), QStringLiteral("Press to play"));
    EXPECT_TRUE(loading->menuButton->isVisible());
    EXPECT_EQ(loading->episodeTitle->text(), Game::tr(QStringLiteral("e1name")));
    // The cursor stays on for the loading page's buttons.
    EXPECT_TRUE(app->cursorVisible);
    shot(QStringLiteral("04-loading"));
    EXPECT_TRUE(anyBright(loading->briefing->globalRect()));

    // The quest's folder and save.
    const QByteArray save = testsupport::readFile(QStringLiteral("replays/quest01/quest.sav"));
    EXPECT_EQ(save.size(), 24811);
    GameSetup saved;
    ASSERT_TRUE(saved.loadQuest(QStringLiteral("quest01")));
    ASSERT_EQ(saved.playerCount(), 1);
    EXPECT_EQ(saved.player(1)->name, QStringLiteral("Ann"));
    EXPECT_EQ(saved.player(1)->person, 2);
    EXPECT_EQ(saved.difficulty, 0u);
    // A new quest opens only the first mission of episode one.
    EXPECT_TRUE(questMissionOpen(saved, 1, 1));
    EXPECT_FALSE(questMissionOpen(saved, 1, 2));

    click(loading->playButton);
    // The play button hands the screen to the client page.
    EXPECT_EQ(currentPage(), client);
    const int before = client->frameCount;
    // Driven for a while, the running game must draw more than three new frames.
    settle(300);
    EXPECT_GT(client->frameCount, before + 3);
    EXPECT_TRUE(client->running);
}

TEST_F(MenusGlTest, AMapThatDoesNotLoadReturnsToTheMenu)
{
    // The quest is built by hand, as the dialogs would leave it: one player with person 0 and
    // mission 101 open.
    g_gameSetup.clear();
    SetupPlayer *p = g_gameSetup.addPlayer(1);
    p->person = 0;
    p->mission(101)->available = 1;
    g_gameSetup.name = QStringLiteral("quest01");
    QDir().mkpath(QStringLiteral("replays/quest01"));
    // A loose map file wins over the archive's: this one does not parse.
    testsupport::writeFile(QStringLiteral("maps/e1m1.map"), QByteArray("<map><settings width="));
    // Episode 1, mission 1 reads maps/e1m1.map; the failed load still shows the loading page but
    // leaves the client stopped.
    client->startGame(1, 1);
    auto *loading = qobject_cast<LoadingWindow *>(page(LoadingPage));
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(client->running);
    EXPECT_TRUE(app->cursorVisible);
    GMessageBox *box = nullptr;
    // The last message box in the window list is the one shown on top.
    for (GWidget *w : app->windows)
        if (auto *b = qobject_cast<GMessageBox *>(w))
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(), QStringLiteral("Cannot load the map"));
    click(box->button(0));
    // Runs the pending deferred deletes so the dismissed box is gone before the page is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(currentPage(), menu);
}

// A quest for two made in the new-game dialog is saved before the lobby
// fills its seats: continued, the quest page names its players "Unnamed
// yet" in white, as it did before the save, not in the saved seats' colour
// of four zeros.
TEST_F(MenusGlTest, AQuestSavedBeforeItsLobbyNamesItsSeatsReadably)
{
    g_gameSetup.clear();
    g_gameSetup.name = QStringLiteral("quest01");
    for (int i = 1; i <= 2; ++i)
        g_gameSetup.addPlayer(i)->mission(101)->available = 1;
    // A strip of the quest page, in drawing-space coordinates, where the seat names are drawn.
    const QRect names(1100, 170, 1800, 140);
    showPage(QuestPage);
    shot(QStringLiteral("quest-seats-new"));
    EXPECT_TRUE(anyBright(names)) << "the new quest's seats";
    // Saved while both seats are still unfilled.
    ASSERT_TRUE(g_gameSetup.saveQuest());
    showPage(menu);

    // Lists the saved quests; the one folder written above is the only entry.
    menu->continueSlot();
    ASSERT_TRUE(menu->continueWindow->isVisible());
    ASSERT_EQ(menu->continueWindow->entries.size(), 1);
    click(menu->continueWindow->entries[0]);
    ASSERT_EQ(currentPage(), page(QuestPage));
    ASSERT_EQ(g_gameSetup.playerCount(), 2);
    shot(QStringLiteral("quest-seats-continued"));
    EXPECT_TRUE(anyBright(names)) << "the continued quest's seats";
}

TEST_F(MenusGlTest, ScreensReadWell)
{
    // Saved quests for the continue list and the quest page.
    for (int q = 1; q <= 3; ++q) {
        GameSetup s;
        s.name = QStringLiteral("quest0%1").arg(q);
        s.difficulty = uint32_t(q - 1);
        for (int i = 1; i <= q; ++i) {
            SetupPlayer *p = s.addPlayer(i);
            p->name = QStringList({"Ann", "Bo", "Cy"})[i - 1];
            p->person = i;
            // Green grows with the seat number, so each seat's colour differs.
            p->colour = GColor(1.0f, 0.6f + 0.1f * i, 0.2f, 1.0f);
            for (int e = 1; e <= 3; ++e)
                p->mission(e * 100 + 1)->available = 1;
            p->mission(102)->available = 1;
        }
        QDir().mkpath(QStringLiteral("replays/") + s.name);
        ASSERT_TRUE(s.saveQuest());
    }
    menu->continueSlot();
    ASSERT_TRUE(menu->continueWindow->isVisible());
    // Hovering the second entry fills the hint line, checked just after.
    moveTo(menu->continueWindow->entries[1]->globalRect().center());
    shot(QStringLiteral("05-continue"));
    EXPECT_FALSE(menu->continueWindow->hintLine->text().isEmpty());
    // The third quest has episodes one to three open, and the quest page selects the highest of
    // them.
    click(menu->continueWindow->entries[2]);
    ASSERT_EQ(currentPage(), page(QuestPage));
    shot(QStringLiteral("06-quest"));
    auto *quests = static_cast<QuestWindow *>(page(QuestPage));
    EXPECT_EQ(quests->currentEpisode, 3);
    EXPECT_TRUE(anyBright(quests->missionButtons[0]->globalRect()));
    showPage(menu);

    menu->optionsSlot();
    OptionsWidget *o = menu->options;
    // Under the test display two modes are offered, and 800x600 at 32 bits is the current one.
    EXPECT_EQ(o->resolutionBox->count(), 2);
    EXPECT_EQ(o->resolutionBox->currentText(), QStringLiteral("800x600@32"));
    const char *names[4] = {"07-options-game", "08-options-video", "09-options-audio", "10-options-controls"};
    for (int i = 0; i < 4; ++i) {
        click(o->pageButtons[i]);
        shot(QLatin1String(names[i]));
    }
    // Scrolled far down so the weapon rows, bound to the wheel by default, are on screen.
    o->bindView->scrollTo(0, 1000);
    KeyBindRow *next = o->rows.value(QStringLiteral("nextWeapon"));
    KeyBindRow *previous = o->rows.value(QStringLiteral("prevWeapon"));
    moveTo(next->globalRect().center());
    shot(QStringLiteral("11-binding-row"));
    // The wheel's arrows (the HUD's yellow piece) beside the word "wheel".
    for (KeyBindRow *row : {next, previous}) {
        const QPoint c = row->mapToGlobal(QPoint(1210, row->height() / 2));
        int yellow = 0;
        // The screenshot is sampled at a fifth of the drawing space, as the divisions show: for a
        // centre of (1500, 800) the box runs over pixels x 296 to 304 and y 153 to 167.
        for (int y = (c.y() - 35) / 5; y <= (c.y() + 35) / 5; ++y)
            for (int x = (c.x() - 20) / 5; x <= (c.x() + 20) / 5; ++x) {
                const QRgb p = image.pixel(x, y);
                // A pixel counts as yellow when red is high, green fairly high and blue low.
                yellow += qRed(p) > 150 && qGreen(p) > 100 && qBlue(p) < 100 ? 1 : 0;
            }
        EXPECT_GT(yellow, 5) << row->command.toStdString();
    }
    o->bindView->scrollTo(0, 0);
    // Back at the top, a click on the forward row opens the key-binding dialog; reject() closes it
    // without binding anything.
    click(o->rows.value(QStringLiteral("+moveForward")));
    ASSERT_TRUE(KeyBindWindow::existing()->isVisible());
    shot(QStringLiteral("12-key-binding"));
    KeyBindWindow::existing()->reject();

    menu->creditsSlot();
    shot(QStringLiteral("13-credits"));
    // The programmer's role text depends on the date and the language (see the headless credits
    // test); here it is the later form.
    auto *credits = static_cast<CreditsWindow *>(page(CreditsPage));
    EXPECT_EQ(credits->programmerLabel->text(), QStringLiteral("author and programmer"));
    EXPECT_TRUE(anyBright(credits->programmerLabel->globalRect()));
}

TEST_F(MenusGlTest, TheIntroShowsItsPhasesAndEndsOnceOnAKey)
{
    // Local to the test: the movie's time is read from this clock, and each step sets it to 1000
    // plus the time since play().
    ManualClock clock(1000);
    int answers = 0;
    MovieWindow movie;
    // Every end of the movie answers code 0; the count proves it answers only once.
    QObject::connect(&movie, &GDialog::ret, [&answers](int code) {
        EXPECT_EQ(code, 0);
        ++answers;
    });
    movie.play(QStringLiteral("intro"));
    EXPECT_TRUE(movie.isVisible());
    // The intro text is split into lines, at least four and never more than the kept maximum.
    EXPECT_GT(movie.introLineCount(), 3);
    EXPECT_LE(movie.introLineCount(), MovieWindow::MaxIntroLines);
    struct Step {
        qint64 t;
        const char *shotName;
        bool picture;
    };
    // Times in ms since play(), one in each phase of the intro timing table, each with whether a
    // picture is shown then.
    const Step steps[] = {{0, nullptr, false},           {3500, "14-intro-publisher", true},
                          {6500, "15-intro-developer", true}, {8100, nullptr, false},
                          {20000, "16-intro-text", true},  {36500, nullptr, false},
                          {37400, nullptr, true},
                          {60000, "17-intro-frame", true}, {87600, nullptr, false},
                          {91000, "18-intro-game", true}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.t);
        clock.set(1000 + s.t);
        movie.step();
        if (s.picture) {
            EXPECT_FALSE(movie.picture(0).isNull());
        } else {
            // A pause shows nothing, whatever the phase before showed.
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(movie.picture(i).isNull()) << i;
        }
        if (s.shotName) {
            shot(QLatin1String(s.shotName));
            EXPECT_TRUE(anyBright(QRect(0, 500, 4000, 2000), 60));
        }
    }
    // At the game picture no movie frame is current.
    EXPECT_EQ(movie.currentFrame(), -1);
    // The clock may go back: stepping at 60000 again finds the frame from the time alone.
    clock.set(1000 + 60000);
    movie.step();
    // Frames run every 40 ms from frame 182 at 37400: (60000 - 37400) / 40 = 565, plus 182 gives
    // frame 747.
    EXPECT_EQ(movie.currentFrame(), (60000 - 37400) / 40 + 182);
    shot(QStringLiteral("17-intro-frame"));
    EXPECT_TRUE(anyBright(QRect(0, 500, 4000, 2000), 60));

    // Escape is the movie's, like any key: one answer, then nothing.
    QKeyEvent escape(QEvent::KeyPress, GKey::Escape, Qt::NoModifier);
    // The key goes through the GL window's input router, as a real key press would.
    app->glWindow->input.key(&escape);
    EXPECT_FALSE(movie.isPlaying());
    EXPECT_TRUE(movie.isHidden());
    EXPECT_EQ(answers, 1);
    // A second Escape, an explicit end and a later step must neither answer again nor show a
    // picture.
    app->glWindow->input.key(&escape);
    movie.endMovie();
    clock.advance(100);
    movie.step();
    EXPECT_EQ(answers, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(movie.picture(i).isNull());
}

// A translation whose intro text is far longer than the 50 lines kept.
class LongIntro : public QTranslator {
public:
    // Answers only the intro text, as 120 copies of one line; the null string returned for every
    // other message leaves that message untranslated.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "MovieWindow") == 0 && qstrcmp(source, "intro") == 0)
            return QString(QStringLiteral("a long line of the intro text that wraps\n")).repeated(120);
        return QString();
    }
    // Reports itself as non-empty so the application consults it.
    bool isEmpty() const override { return false; }
};

TEST_F(MenusGlTest, ALongIntroTextKeepsFiftyLines)
{
    LongIntro longIntro;
    // Installed only around play(), which reads the text, and removed at once so no other text is
    // affected.
    QCoreApplication::installTranslator(&longIntro);
    ManualClock clock(0);
    MovieWindow movie;
    movie.play(QStringLiteral("intro"));
    QCoreApplication::removeTranslator(&longIntro);
    EXPECT_EQ(movie.introLineCount(), MovieWindow::MaxIntroLines);
    // The last line kept ends where the next would begin, not at the text's end.
    EXPECT_EQ(movie.introLine(MovieWindow::MaxIntroLines - 1), movie.introLine(0));
    // Inside the scrolling text phase, where the kept lines are drawn.
    clock.set(8200 + 20000);
    movie.step();
    shot(QStringLiteral("19-intro-long-text"));
}

TEST_F(MenusGlTest, AnOutroOfThreeFramesEndsAfterThem)
{
    QFile frame(QStringLiteral(":/missing"));
    // A small red JPEG, written below as each of the three frames of a movie named three.
    const QByteArray jpeg = [] {
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        return bytes;
    }();
    for (int i = 0; i < 3; ++i)
        testsupport::writeFile(movieFramePath(QStringLiteral("three"), i), jpeg);
    ManualClock clock(5000);
    int answers = 0;
    MovieWindow movie;
    QObject::connect(&movie, &GDialog::ret, [&answers](int) { ++answers; });
    movie.play(QStringLiteral("three"));
    // Frames last 40 ms, so three frames cover 0 to 119 ms, and the movie is still playing at each
    // of these times.
    for (int t : {0, 10, 40, 80, 119}) {
        clock.set(5000 + t);
        movie.step();
        EXPECT_TRUE(movie.isPlaying()) << t;
        EXPECT_FALSE(movie.picture(0).isNull()) << t;
    }
    // At 120 ms the third frame is over: the movie ends and answers once.
    clock.set(5000 + 120);
    movie.step();
    EXPECT_FALSE(movie.isPlaying());
    EXPECT_EQ(answers, 1);

    // The generated outro plays to its end too.
    answers = 0;
    // The outro's frames are generated rather than read from files, and it carries a track.
    movie.play(QStringLiteral("outro"));
    EXPECT_FALSE(movie.track().isNull());
    // Thirty frames after play() the outro is still running; sixty frames later, ninety in all, it
    // has ended.
    clock.set(5000 + 120 + 40 * 30);
    movie.step();
    shot(QStringLiteral("20-outro"));
    EXPECT_TRUE(movie.isPlaying());
    clock.advance(40 * 60);
    movie.step();
    EXPECT_FALSE(movie.isPlaying());
    EXPECT_EQ(answers, 1);
}

} // namespace
