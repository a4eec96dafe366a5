#pragma once
// The game's application: the archives, the translation, the key bindings,
// the application's console commands, the shared pictures and sounds, the
// music, the controller, the server, the windows, "config.cfg" and
// "autoexec", and the intro. Keys and mouse buttons that no widget takes run
// their bound command here.

#include "app/keybindings.h"
#include "engine/application.h"
#include "engine/sound.h"
#include "engine/texture.h"
#include "windows/menuapp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <set>

class Client;
class ClientNet;
class ConsoleWidget;
class LobbyWindows;
class MainWindow;
class MovieWindow;
class QApplication;
class QuestWindow;
class Server;

class App : public GApplication, public MenuApp {
    Q_OBJECT
public:
    // Builds Qt's application object when there is none yet, opens the
    // archives "pak0.pak", "movie.pak" and "music.pak", installs the
    // translation "lang" and sets the default cursor.
    App(int &argc, char **argv);
    ~App() override;

    // Start-up, the event loop, shutdown; the event loop's result.
    int run();

    // --- GApplication hooks ---
    void initialize() override;
    void shutdown() override;
    void keyPressFilter(QKeyEvent *event) override;
    void keyReleaseFilter(QKeyEvent *event) override;
    void unhandledKeyPress(QKeyEvent *event) override;
    void unhandledKeyRelease(QKeyEvent *event) override;
    void unhandledMousePress(GMouseEvent *event) override;
    void unhandledMouseRelease(GMouseEvent *event) override;
    void unhandledWheel(GWheelEvent *event) override;
    void videoModeAboutToChange() override;
    void videoModeChanged() override;
    void inputFocusLost() override;

    // --- start-up steps (initialize runs them in this order) ---
    // Ends start-up with a message box when the game's fonts are missing:
    // the game was started outside the folder of its data, or "pak0.pak" is
    // damaged, and no menu could show a word.
    void checkGameData();
    // Says on the console why "lang" was not taken (read in the constructor,
    // before the console exists).
    void reportTranslation();
    // Names on the console the archives that are there but cannot be read.
    void reportArchives();
    void registerCommands();
    // Creates "replays", removes the temporary files of interrupted saves,
    // loads the shared pictures.
    void loadSharedResources();
    void removeStaleSaveFiles();
    // Finds whether "config.cfg", quests, replays and screenshots can be
    // written, and tells the player over the main menu when they cannot.
    void checkWritableFolder();
    void tellUnwritableFolder();
    QString unwritableFolder() const { return m_unwritableFolder; }
    void countMusic();
    void createObjects();
    // "config" (else the default bindings, written to "config.cfg"), then "autoexec".
    void loadConfig();
    void startIntro();

    // --- command lines, bindings, files ---
    static void execCommand(const QString &line, bool echo);
    void setBinding(int code, const QString &command) { keys.setBinding(code, command); }
    void unbindKey(int code) { keys.unbindKey(code); }
    void bindDefaultKeys() override { keys.bindDefaultKeys(); }
    // Runs the file name, else name + ".cfg"; false when neither opens.
    bool execFile(const QString &name);
    bool writeConfig(const QString &fileName);
    // The first free "shot%06d.jpg" (or name), grabbed and saved: the file
    // written, empty on failure.
    QString screenshot(const QString &name = QString());

    // The release commands of every key and button held down, run now (the
    // console takes the keyboard, and their releases would not come here).
    void releaseHeldKeys();
    // The press commands of the keys and buttons held down that act while
    // held ("+moveForward", "+attack"), run again: the game refused those
    // pressed during a pause, and a key held through its end would not act
    // until pressed again.
    void pressHeldKeysAgain();

    // "quit": ends the event loop, or, asked for during start-up, ends it as
    // soon as it runs.
    void requestQuit();
    bool quitRequested() const { return m_quitRequested; }

    static void drawCursor();

    // --- what the menus ask of the application ---
    QString keyName(int code) const override { return keys.keyName(code); }
    int keyCode(const QString &name) const override { return keys.keyCode(name); }
    int boundKey(const QString &command) const override { return keys.keyOf(command); }
    void execCommand(const QString &line) override { execCommand(line, false); }
    int playMovie() const override;
    void setPlayMovie(int mode) override;
    bool customMusic() const override;
    void setCustomMusic(bool on) override;
    bool customMusicRandom() const override;
    void setCustomMusicRandom(bool on) override;
    float musicVolume() const override;
    void setMusicVolume(float volume) override;
    float masterVolume() const override;
    void setMasterVolume(float volume) override;
    QObject *menuAppObject() override { return this; }
    // The file of the next game music: the custom list (random or in turn)
    // when it is on and not empty, else a random numbered track; empty when
    // there is none.
    QString nextGameTrack();

    KeyBindings keys;
    Client *client = nullptr;
    ClientNet *clientNet = nullptr;
    Server *server = nullptr;
    ConsoleWidget *consoleWidget = nullptr;
    MainWindow *mainWindow = nullptr;
    QuestWindow *questWindow = nullptr;
    LobbyWindows *lobbyWindows = nullptr;
    MovieWindow *intro = nullptr;
    GTexture roundTexture; // "textures/game/round.jpg"
    // The playing music (menu or game), null when none.
    Sound music;

    // Nesting of command files that exec others.
    static constexpr int MaxExecDepth = 8;
    static constexpr qint64 MaxCommandFileSize = 1 << 20;

public slots:
    // The intro is over (or was not played): the menu music and the main menu.
    void movieSlot(int);
    // The controller asks for menu or game music, a stop or a restart.
    void musicCue(int cue, int fadeMs);
    void musicVolumeChanged();
    void consoleShowing();
    void consoleCloseRequested();

signals:
    void volumeChanged();
    void bindChanged(const QString &command);

private:
    void deleteObjects();
    void releaseResources();
    void runBinding(int code, bool press);
    void playMusic(const QString &file, int fadeMs);
    void loadTranslation();

    std::unique_ptr<QApplication> m_qtApp;
    QTranslator m_translator;
    QByteArray m_translation;   // QTranslator reads it in place
    QString m_translationProblem; // why "lang" was not taken, for the console
    QStringList m_unreadableArchives; // present, yet not opened as archives
    // The folder the game cannot write in (its own, or "replays"), empty
    // when it can; the main menu says so once it is up.
    QString m_unwritableFolder;
    bool m_unwritableTold = false;
    std::set<int> m_held;
    // The wheel's turn under way: what its parts added up to short of a
    // whole step, and when its last part came.
    int m_wheelRest = 0;
    qint64 m_wheelTime = 0;
    // The release being routed ran its binding in keyReleaseFilter.
    bool m_releaseRun = false;
    int m_execDepth = 0;
    bool m_eventLoop = false;
    bool m_quitRequested = false;
};

// The one application (null before and after).
extern App *g_app;
