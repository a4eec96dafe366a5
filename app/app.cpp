// The application: start-up, shutdown, input that no widget took, the music
// and the mouse cursor.

#include "app/app.h"

#include "app/consolewidget.h"
#include "engine/clock.h"
#include "engine/console.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/glwindow.h"
#include "engine/pak.h"
#include "engine/painter.h"
#include "engine/translationfile.h"
#include "engine/widgets/messagebox.h"
#include "engine/widgets/page.h"
#include "engine/widgets/resources.h"
#include "game/appsettings.h"
#include "game/client.h"
#include "game/clientnet.h"
#include "game/clientstate.h"
#include "game/commandline.h"
#include "game/server.h"
#include "game/hud.h"
#include "game/personlogo.h"
#include "game/replayfile.h"
#include "world/clocks.h"
#include "world/map.h"
#include "windows/connectwindow.h"
#include "windows/lobbywindows.h"
#include "windows/mainwindow.h"
#include "windows/menuart.h"
#include "windows/moviewindow.h"
#include "windows/optionswidget.h"
#include "windows/multiwindow.h"
#include "windows/questwindows.h"
#include "windows/replaywidget.h"
#include "world/resources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPair>
#include <QVector>
#include <algorithm>
#include <cstdlib>
#include <utility>

App *g_app = nullptr;

namespace {

// Runs a start-up loader of the world's pictures, which load only while
// visual effects are on (they are off until a game starts).
template <typename Loader>
void loadWithEffects(Loader load)
{
    const bool was = g_effectsOn;
    g_effectsOn = true;
    load();
    g_effectsOn = was;
}

// The toolkit for a window whose sizes are the display's own pixels: the
// video modes are pixel sizes and the game scales its drawing to the window
// itself, so a desktop's scaling of programs (per-screen factors, a global
// factor for a high-resolution screen) would only make the window of an
// 800 x 600 mode 1600 x 1200 and place it off the screen's centre. The
// global factors are set aside while the toolkit starts and put back for the
// programs the game opens.
std::unique_ptr<QApplication> makeUnscaledToolkit(int &argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    static const char *const factors[] = {"QT_SCALE_FACTOR", "QT_DEVICE_PIXEL_RATIO"};
    QVector<QPair<const char *, QByteArray>> setAside;
    for (const char *name : factors) {
        if (qEnvironmentVariableIsSet(name)) {
            setAside.append(qMakePair(name, qgetenv(name)));
            qunsetenv(name);
        }
    }
    auto toolkit = std::make_unique<QApplication>(argc, argv);
    for (const auto &variable : qAsConst(setAside))
        qputenv(variable.first, variable.second);
    return toolkit;
}

} // namespace

App::App(int &argc, char **argv)
{
    g_app = this;
    g_menuApp = this;
    if (!QCoreApplication::instance())
        m_qtApp = makeUnscaledToolkit(argc, argv);
    // A later archive supplies an entry that several hold. A missing one is
    // no fault (loose files may stand in); one that is there but does not
    // open is named once the console exists.
    for (const char *pak : {"pak0.pak", "movie.pak", "music.pak"}) {
        const QString path = QString::fromLatin1(pak);
        if (!openPak(path) && QFileInfo::exists(path))
            m_unreadableArchives.append(path);
    }
    loadTranslation();
    defaultCursorDraw = drawCursor;
    connect(&keys, &KeyBindings::bindChanged, this, &App::bindChanged);
}

// The translation file is read by its exact name from the working folder.
// QTranslator trusts what it is given, so the file is checked first; a file
// that is missing or fails leaves the game untranslated, which the console
// says once it exists (initialize).
void App::loadTranslation()
{
    FileError error = FileError::None;
    if (!readRegularFile(QStringLiteral("lang"), MaxTranslationFileSize, m_translation, &error)) {
        m_translationProblem = fileErrorText(error);
        return;
    }
    if (loadTranslationFile(m_translator, m_translation, &m_translationProblem))
        QCoreApplication::installTranslator(&m_translator);
    else
        m_translation.clear();
}

App::~App()
{
    deleteObjects();
    releaseResources();
    if (g_menuApp == this)
        g_menuApp = nullptr;
    QCoreApplication::removeTranslator(&m_translator);
    // The window cannot outlive Qt's application object.
    delete glWindow;
    glWindow = nullptr;
    if (g_app == this)
        g_app = nullptr;
    m_qtApp.reset();
}

int App::run()
{
    if (!init())
        return 1;
    int result = 0;
    // A "quit" from "config" or "autoexec" (or any quit) came before the loop
    // could end: start-up is complete, so the loop is not entered.
    if (!m_quitRequested && !quitAsked()) {
        m_eventLoop = true;
        result = QCoreApplication::exec();
        m_eventLoop = false;
    }
    shutdown();
    return result;
}

void App::requestQuit()
{
    m_quitRequested = true;
    if (m_eventLoop)
        quit();
}

// --- start-up -------------------------------------------------------------------

void App::initialize()
{
    checkGameData();
    reportTranslation();
    reportArchives();
    registerCommands();
    loadSharedResources();
    countMusic();
    createObjects();
    loadConfig();
    startIntro();
}

void App::checkGameData()
{
    if (GFont::isLoaded(QStringLiteral("VQ")) && GFont::isLoaded(QStringLiteral("Arial")))
        return;
    const QString pak = QStringLiteral("pak0.pak");
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    const QFileInfo info(pak);
    QString text;
    if (!info.exists() && info.isSymLink())
        text = QStringLiteral("The game's data was not found: %1 in %2 links to %3, which does not exist.")
                   .arg(pak, folder, info.symLinkTarget());
    else if (!info.exists())
        text = QStringLiteral("The game's data was not found: there is no %1 in %2. "
                              "Start the game in the folder that holds its data.").arg(pak, folder);
    else if (!info.isReadable())
        text = QStringLiteral("The game's data cannot be read: %1 in %2 may not be read.").arg(pak, folder);
    else if (m_unreadableArchives.contains(pak))
        text = QStringLiteral("The game's data cannot be read: %1 in %2 is damaged or is not a game archive.")
                   .arg(pak, folder);
    else
        text = QStringLiteral("The game's fonts are missing from %1 in %2: the archive is damaged or incomplete.")
                   .arg(pak, folder);
    fatalStartupError(text);
}

void App::checkWritableFolder()
{
    m_unwritableFolder.clear();
    if (!canMakeFilesIn(QStringLiteral("."), QStringLiteral("config.cfg")))
        m_unwritableFolder = QDir::currentPath();
    else if (!canMakeFilesIn(QStringLiteral("replays"), QStringLiteral("last.zvr")))
        m_unwritableFolder = QDir(QStringLiteral("replays")).absolutePath();
    if (!m_unwritableFolder.isEmpty())
        consolePrint(QStringLiteral("   cannot write to %1").arg(QDir::toNativeSeparators(m_unwritableFolder)));
}

void App::tellUnwritableFolder()
{
    // Once, over the first menu: settings, quests, replays and screenshots
    // would otherwise be lost without a word.
    if (m_unwritableFolder.isEmpty() || m_unwritableTold)
        return;
    m_unwritableTold = true;
    showMessageBox(QCoreApplication::translate("App", "cannot write to folder %1")
                       .arg(QDir::toNativeSeparators(m_unwritableFolder)),
                   nullptr, nullptr, GMessageBox::Ok);
}

void App::reportArchives()
{
    for (const QString &pak : qAsConst(m_unreadableArchives))
        consolePrint(QStringLiteral("   %1 cannot be read, its data is not used").arg(pak));
}

void App::reportTranslation()
{
    if (!m_translationProblem.isEmpty())
        consolePrint(QStringLiteral("   lang: %1, the game runs untranslated").arg(m_translationProblem));
}

// A save cut short by a kill leaves its temporary file ("<name>.~XXXXXX")
// beside the file it was to replace; nothing else removes them.
void App::removeStaleSaveFiles()
{
    const QString replays = QStringLiteral("replays");
    ::removeStaleSaveFiles(QStringLiteral("."), {QStringLiteral("config.cfg")});
    ::removeStaleSaveFiles(replays, {QStringLiteral("*.zvr")});
    const QStringList quests = QDir(replays).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &quest : quests)
        ::removeStaleSaveFiles(replays + QLatin1Char('/') + quest, {QStringLiteral("quest.sav"), QStringLiteral("*.zvr")});
}

void App::loadSharedResources()
{
    loadWithEffects(loadCursorTextures);
    QDir().mkpath(QStringLiteral("replays"));
    removeStaleSaveFiles();
    checkWritableFolder();
    // The game a crash ended is the last one played: the replay window lists it.
    recoverCutRecording(recordingPath(), lastReplayPath());
    loadWithEffects(loadMetalSphere);
    loadMenuArt();
    loadHudPieces();
    GImage round(QStringLiteral("textures/game/round.jpg"));
    if (!round.isNull()) {
        round.setAlphaFromIntensity(1.0f);
        roundTexture = GTexture(round, 2);
    }
    loadPersonLogos();
    loadWidgetTextures();
    loadButtonSounds();
}

void App::countMusic()
{
    int n = 0;
    while (gameFileExists(QStringLiteral("music/track%1.ogg").arg(n + 1)))
        ++n;
    g_appSettings.musicTrackCount = n;

    modeIndex = 9;
    depthIndex = 1;
    fullscreen = 1;
    g_appSettings.playMovie = 1;
    g_appSettings.customMusic = false;
    g_appSettings.customMusicRandom = true;
    g_appSettings.nextCustomTrack = 0;

    QStringList files = QDir(QStringLiteral("music")).entryList({QStringLiteral("*.ogg")}, QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("menu.ogg"));
    g_appSettings.customMusicFiles = files;
}

void App::createObjects()
{
    client = new Client;
    clientNet = new ClientNet(client);
    server = new Server;
    connect(client, &Client::musicCue, this, &App::musicCue);
    connect(client, &Client::musicVolumeChanged, this, &App::musicVolumeChanged);
    connect(client, &Client::consoleCloseRequested, this, &App::consoleCloseRequested);
    connect(client, &Client::resumed, this, &App::pressHeldKeysAgain);
    if (soundSystem)
        g_appSettings.masterVolume = soundSystem->hasDevice() ? soundSystem->masterVolume() : 1.0f;

    mainWindow = new MainWindow;
    questWindow = new QuestWindow;
    lobbyWindows = new LobbyWindows(mainWindow, this);
    consoleWidget = new ConsoleWidget;
    connect(consoleWidget, &ConsoleWidget::showing, this, &App::consoleShowing);
    connect(consoleWidget, &ConsoleWidget::commandRun, mainWindow, &MainWindow::followSettings);
}

void App::deleteObjects()
{
    music = Sound();
    delete intro;
    intro = nullptr;
    delete consoleWidget;
    consoleWidget = nullptr;
    delete lobbyWindows;
    lobbyWindows = nullptr;
    delete questWindow;
    questWindow = nullptr;
    delete mainWindow;
    mainWindow = nullptr;
    delete clientNet;
    clientNet = nullptr;
    delete client;
    client = nullptr;
    delete server;
    server = nullptr;
    // The windows made on first use (loading, statistics, credits, new
    // quest, person, continue, key binding, end) and any other still listed.
    deleteWindows();
}

void App::startIntro()
{
    const int mode = g_appSettings.playMovie;
    if (mode != 1 && mode != 2) {
        movieSlot(0);
        return;
    }
    // Without its pictures (no "movie.pak") the intro would be a black screen
    // for a minute and a half: the menu comes at once, and "once" is kept.
    if (!MovieWindow::hasPictures(QStringLiteral("intro"))) {
        consolePrint(QStringLiteral("   the intro's pictures are missing, it is not played"));
        movieSlot(0);
        return;
    }
    if (mode == 2)
        g_appSettings.playMovie = 0;
    intro = new MovieWindow(this, SLOT(movieSlot(int)));
    intro->play(QStringLiteral("intro"));
}

void App::shutdown()
{
    if (!writeConfig(QStringLiteral("config.cfg")))
        consolePrint(QStringLiteral("   can't write to config.cfg"));
    deleteObjects();
    releaseResources();
}

void App::releaseResources()
{
    // The pictures belong to the window's GL context, which goes with us.
    if (glWindow && glWindow->glReady())
        glWindow->makeCurrent();
    releaseMenuArt();
    clearHudPieces();
    roundTexture = GTexture();
    releasePersonLogos();
    releaseWidgetResources();
    clearWorldResources();
    GFont::clearCache();
}

// --- music -----------------------------------------------------------------------

void App::movieSlot(int)
{
    if (intro) {
        // The dialog is still in its own accept: it goes later.
        intro->deleteLater();
        intro = nullptr;
    }
    playMusic(QStringLiteral("music/menu.ogg"), 2000);
    if (page(MainPage)) {
        showPage(MainPage);
        tellUnwritableFolder();
    }
}

void App::playMusic(const QString &file, int fadeMs)
{
    music = Sound(false);
    if (!music.openStream(file)) {
        consolePrint(QStringLiteral("   cannot load ") + file);
        music = Sound();
        return;
    }
    music.setVolume(client ? client->musicVolume : 0.1f);
    music.play(fadeMs);
}

QString App::nextGameTrack()
{
    // Picture and sound choices use the library's generator, never the game's.
    AppSettings &s = g_appSettings;
    if (s.customMusic && !s.customMusicFiles.isEmpty()) {
        const int n = s.customMusicFiles.size();
        int index;
        if (s.customMusicRandom) {
            index = std::rand() % n;
        } else {
            index = s.nextCustomTrack % n;
            s.nextCustomTrack = (index + 1) % n;
        }
        return QStringLiteral("music/") + s.customMusicFiles.at(index);
    }
    if (s.musicTrackCount > 0)
        return QStringLiteral("music/track%1.ogg").arg(std::rand() % s.musicTrackCount + 1);
    return QString();
}

void App::musicCue(int cue, int fadeMs)
{
    switch (cue) {
    case Client::MenuMusic:
        playMusic(QStringLiteral("music/menu.ogg"), fadeMs);
        break;
    case Client::GameMusic: {
        const QString track = nextGameTrack();
        if (track.isEmpty())
            music = Sound();
        else
            playMusic(track, fadeMs);
        break;
    }
    case Client::StopMusic:
        music.stop(fadeMs);
        break;
    case Client::RestartMusic:
        music.play(fadeMs);
        break;
    default:
        break;
    }
}

void App::musicVolumeChanged()
{
    if (client)
        music.setVolume(client->musicVolume);
}

// --- the console window ------------------------------------------------------------

void App::consoleShowing()
{
    releaseHeldKeys();
}

void App::consoleCloseRequested()
{
    if (consoleWidget)
        consoleWidget->hide();
}

// --- input -----------------------------------------------------------------------------

void App::keyPressFilter(QKeyEvent *event)
{
    if (g_client && g_client->running && g_client->mode == Client::ReplayMode && g_runAtOnce) {
        g_stopReplay = true;
        event->accept();
        return;
    }
    const int code = storedKeyCode(event->key());
    if (code == 0x60 || code == 0x7e) {
        if (consoleWidget && !event->isAutoRepeat())
            consoleWidget->toggle();
        event->accept();
        return;
    }
    // The key-binding dialog takes the picture key as any other: it binds
    // the key and takes no picture.
    const KeyBindWindow *binding = KeyBindWindow::existing();
    if (binding && binding->isVisible() && !(consoleWidget && consoleWidget->isOpen()))
        return;
    if (!event->isAutoRepeat() && keys.pressCommand(code) == QLatin1String("screenshot")) {
        execCommand(QStringLiteral("screenshot"));
        event->accept();
    }
}

void App::keyReleaseFilter(QKeyEvent *event)
{
    // A key whose press ran a binding gets its release binding whoever has
    // the keyboard now: a box that came up meanwhile takes the release, and
    // the walk it started would go on once the box is gone.
    m_releaseRun = false;
    const int code = storedKeyCode(event->key());
    if (!event->isAutoRepeat() && m_held.count(code)) {
        runBinding(code, false);
        m_releaseRun = true;
    }
}

void App::unhandledKeyPress(QKeyEvent *event)
{
    if (g_client && g_client->running && g_client->mode == Client::ReplayMode && g_runAtOnce) {
        g_stopReplay = true;
        return;
    }
    if (!event->isAutoRepeat())
        runBinding(storedKeyCode(event->key()), true);
}

void App::unhandledKeyRelease(QKeyEvent *event)
{
    if (std::exchange(m_releaseRun, false))
        return;
    if (!event->isAutoRepeat())
        runBinding(storedKeyCode(event->key()), false);
}

namespace {
int mouseCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return MouseKey::Left;
    case Qt::RightButton:
        return MouseKey::Right;
    case Qt::MiddleButton:
        return MouseKey::Middle;
    default:
        return 0;
    }
}
} // namespace

void App::unhandledMousePress(GMouseEvent *event)
{
    if (const int code = mouseCode(event->button()))
        runBinding(code, true);
}

void App::unhandledMouseRelease(GMouseEvent *event)
{
    if (const int code = mouseCode(event->button()))
        runBinding(code, false);
}

void App::unhandledWheel(GWheelEvent *event)
{
    // The bindings name the wheel turned up and down: a wheel tilted, or a
    // touchpad swiped, sideways changes nothing.
    if (event->orientation() != Qt::Vertical)
        return;
    // A step of the wheel is 120 (eighths of a degree); smooth wheels and
    // touchpads turn in parts of one. The parts of a turn add up and each
    // whole step runs the binding once, so one notch is one weapon however
    // many parts it comes in. Turning back, or a pause, drops what is left.
    constexpr int Step = 120;
    constexpr int MostAtOnce = 10 * Step;
    constexpr qint64 TurnGapMs = 500;
    const qint64 now = Clock::now();
    const int delta = qBound(-MostAtOnce, event->delta(), MostAtOnce);
    if (now - m_wheelTime > TurnGapMs || now < m_wheelTime || (delta < 0) != (m_wheelRest < 0))
        m_wheelRest = 0;
    m_wheelTime = now;
    m_wheelRest += delta;
    while (m_wheelRest >= Step || m_wheelRest <= -Step) {
        const bool down = m_wheelRest < 0;
        m_wheelRest += down ? Step : -Step;
        // A step is a press and its release at once: the wheel sends no
        // release of its own, so a "+" command bound to it would never end.
        const int code = down ? MouseKey::WheelDown : MouseKey::WheelUp;
        runBinding(code, true);
        runBinding(code, false);
    }
}

void App::runBinding(int code, bool press)
{
    if (press) {
        const QString command = keys.pressCommand(code);
        if (command.isEmpty())
            return;
        if (!keys.releaseCommand(code).isEmpty())
            m_held.insert(code);
        execCommand(command);
    } else {
        m_held.erase(code);
        const QString command = keys.releaseCommand(code);
        if (!command.isEmpty())
            execCommand(command);
    }
}

void App::releaseHeldKeys()
{
    const std::set<int> held = std::move(m_held);
    m_held.clear();
    for (const int code : held) {
        const QString command = keys.releaseCommand(code);
        if (!command.isEmpty())
            execCommand(command);
    }
}

void App::pressHeldKeysAgain()
{
    const std::set<int> held = m_held;
    for (const int code : held) {
        const QString command = keys.pressCommand(code);
        if (command.startsWith(QLatin1Char('+')))
            execCommand(command);
    }
}

void App::inputFocusLost()
{
    // Their releases will go to the window that took the keyboard.
    releaseHeldKeys();
    // A game of one player stops while its window is away (minimised, or
    // another window took the keyboard): nobody steers the soldier, and the
    // creatures would have him dead by the time the player is back. The
    // pause goes through the pause key's own command, so the recording
    // holds it like any other; games of several players go on.
    if (client && client->mode == Client::LocalMode && client->running && !client->paused
        && client->endRequest == Client::NoEnd && currentPage() == client)
        client->pause();
}

void App::execCommand(const QString &line, bool echo)
{
    ::execCommand(line, echo);
}

void App::videoModeAboutToChange()
{
    // The ground keeps what was stamped on it across the change.
    if (g_client && g_client->running && g_effectsOn && g_map.loaded())
        g_map.reloadTextures();
}

void App::videoModeChanged()
{
    if (g_client && g_client->running && g_effectsOn && g_map.loaded())
        g_map.buildTextures();
}

// --- cursor ------------------------------------------------------------------------------

void App::drawCursor()
{
    static qint64 start = -1;
    const qint64 now = Clock::now();
    if (start < 0 || now < start)
        start = now;
    const int frame = int((now - start) % 1280 / 40);
    GPainter p;
    p.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The turning cross is centred on the mouse's point.
    p.drawTexture(-128, -128, 256, 256, g_cursorArt.frames[frame]);
}

// --- the menus' settings ----------------------------------------------------------------

int App::playMovie() const
{
    return g_appSettings.playMovie;
}

void App::setPlayMovie(int mode)
{
    if (mode >= 0 && mode <= 2)
        g_appSettings.playMovie = mode;
}

bool App::customMusic() const
{
    return g_appSettings.customMusic;
}

void App::setCustomMusic(bool on)
{
    g_appSettings.customMusic = on;
}

bool App::customMusicRandom() const
{
    return g_appSettings.customMusicRandom;
}

void App::setCustomMusicRandom(bool on)
{
    g_appSettings.customMusicRandom = on;
}

float App::musicVolume() const
{
    return client ? client->musicVolume : 0.1f;
}

void App::setMusicVolume(float volume)
{
    if (!client)
        return;
    client->musicVolume = std::clamp(volume, 0.0f, 1.0f);
    music.setVolume(client->musicVolume);
}

float App::masterVolume() const
{
    return g_appSettings.masterVolume;
}

void App::setMasterVolume(float volume)
{
    ::setMasterVolume(std::clamp(volume, 0.0f, 1.0f));
    emit volumeChanged();
}
