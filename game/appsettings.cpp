/*
 * Holds the shared settings and passes the master volume to any sound system.
 */
#include "game/appsettings.h"

#include "engine/sound.h"

AppSettings g_appSettings;

void setMasterVolume(float volume)
{
    g_appSettings.masterVolume = volume;
    if (soundSystem)
        soundSystem->setMasterVolume(volume);
}
