#pragma once
// What the menus ask of the game's application: its key bindings (key names,
// the key bound to a command, running a command line, the default keys) and
// the settings it keeps (intro movie, custom music, music and master
// volume). The application implements it and installs itself in g_menuApp;
// the windows stay below the application and reach it only here. Its
// signals bindChanged(const QString&) and volumeChanged() are connected by
// name from menuAppObject().

#include <QString>

class QObject;

class MenuApp {
public:
    virtual ~MenuApp();

    // The name of a key or mouse code ("w", "mouse2", "wheelUp"), empty for
    // a code without one.
    virtual QString keyName(int code) const = 0;
    // The code of a key name, 0 for none.
    virtual int keyCode(const QString &name) const = 0;
    // The key bound to a command line, 0 for none.
    virtual int boundKey(const QString &command) const = 0;
    // Runs a console command line (no echo).
    virtual void execCommand(const QString &line) = 0;
    virtual void bindDefaultKeys() = 0;

    // The intro mode: 0 never, 1 every start, 2 once.
    virtual int playMovie() const = 0;
    virtual void setPlayMovie(int mode) = 0;
    virtual bool customMusic() const = 0;
    virtual void setCustomMusic(bool on) = 0;
    virtual bool customMusicRandom() const = 0;
    virtual void setCustomMusicRandom(bool on) = 0;
    // The music volume 0..1, applied at once to every playing music stream.
    virtual float musicVolume() const = 0;
    virtual void setMusicVolume(float volume) = 0;
    // The sound system's master volume 0..1 (emits volumeChanged).
    virtual float masterVolume() const = 0;
    virtual void setMasterVolume(float volume) = 0;

    // The object that emits bindChanged(const QString&) and volumeChanged().
    virtual QObject *menuAppObject() = 0;
};

// The application, installed by it; null without one.
extern MenuApp *g_menuApp;
