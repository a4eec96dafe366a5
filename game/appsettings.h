#pragma once
// The application's own settings that the console commands, the menus and
// "config.cfg" share (the screen mode lives in GApplication, the player and
// HUD settings in the Client, the game parameters in world/game.h, the last
// host in the connect window).

#include <QString>
#include <QStringList>

struct AppSettings {
    int playMovie = 1; // the intro: 0 never, 1 at every start, 2 once (then 0)
    bool customMusic = false;       // game music from the player's own files
    bool customMusicRandom = true;  // ...in random order, else in list order
    int nextCustomTrack = 0;
    QStringList customMusicFiles;   // file names in the folder "music"
    int musicTrackCount = 0;        // "music/track1.ogg" .. "music/track<n>.ogg"
    QString lastGame;               // the name of the last game played
    // The configured master volume: kept as set also without a sound device,
    // where the device's own volume reads 0.
    float masterVolume = 1.0f;
};

extern AppSettings g_appSettings;

// Sets the configured master volume and gives it to the sound system.
void setMasterVolume(float volume);
