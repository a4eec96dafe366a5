#pragma once
// Process-wide resources of the widget toolkit: the eight pieces of the menu
// frame, the check-box tick, the two button sounds and the sound-effects
// volume the buttons play them at. The application loads the pictures once
// its GL context exists and the sounds once the sound system runs.

#include "engine/sound.h"
#include "engine/texture.h"

// The frame pieces, in drawFrame's order.
enum FramePiece {
    FrameTopLeft,
    FrameTop,
    FrameTopRight,
    FrameLeft,
    FrameRight,
    FrameBottomLeft,
    FrameBottom,
    FrameBottomRight,
    FramePieceCount
};

// The piece's texture (the null texture until loaded).
const GTexture &frameTexture(int piece);
const GTexture &tickTexture();

// Loads "textures/menu/<piece>.jpg" with "<piece>Mask.jpg" for the eight frame
// pieces and the tick. Needs a current GL context; prints a console line for
// each picture that fails and returns whether all loaded.
bool loadWidgetTextures();
// Loads "sound/buttonEnter.ogg" and "sound/buttonClick.ogg".
bool loadButtonSounds();
// Drops every texture and sound buffer (before the GL context or the sound
// system goes away).
void releaseWidgetResources();

const SoundBuffer &buttonEnterSound();
const SoundBuffer &buttonClickSound();

// The sound-effects volume, 0..1 (the client settings set it; 0.6 by
// default). Buttons play the hover sound at it and the click at half of it.
float effectsVolume();
void setEffectsVolume(float volume);

// Plays a buffer through the sound system at volume; nothing without one.
void playWidgetSound(const SoundBuffer &buffer, float volume);
