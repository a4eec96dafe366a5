#pragma once
// The HUD pieces as textures: one upload of "textures/game/elements.jpg"
// (alpha from intensity) shared by every piece, each with the texture
// rectangle of its place in the atlas (game/hudpieces.h).

#include "engine/texture.h"
#include "game/hudpieces.h"

#include <QString>

extern GTexture g_hudPieces[HudPieceCount];

// Loads the atlas and cuts the pieces; false (every piece empty) when the
// picture cannot be read. Needs a GL context.
bool loadHudPieces(const QString &fileName = QStringLiteral("textures/game/elements.jpg"));
// Empties every piece.
void clearHudPieces();
