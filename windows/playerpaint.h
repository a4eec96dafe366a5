#pragma once
// Drawing shared by the lobby, the in-game player list and the statistics:
// a player's person logo in the player's colour and the ready box with its
// tick; and the look-ups that take a client slot to its set-up player
// without ever reading a seat that is not there.

#include "engine/color.h"

#include <QString>
#include <cstdint>

class GPainter;
struct PlayerEntry;
struct SetupPlayer;

// The set-up player a client holds; null for no client, no seat or a seat
// the set-up lacks.
const SetupPlayer *seatOf(const PlayerEntry *entry);
// The name shown for a client: its own, else its seat's (a local game's
// player has only the set-up's name).
QString nameOf(const PlayerEntry *entry);
// The person and colour shown for a client: the held player's, else -1 and
// white.
int32_t personOf(const PlayerEntry *entry);
GColor colourOf(const PlayerEntry *entry);

// A person logo of size x size at (x, y) in colour; nothing for a person
// outside 0..4 (a seat without a person is -1).
void drawPersonLogo(GPainter &p, int x, int y, int size, int32_t person, const GColor &colour);
// The ready box, 100 x 100 with its frame 70 wide, at (x, y): grey when
// ready, faint white when not; and the 50 x 50 tick inside it, green when
// ready, faint white when not.
void drawReadyMark(GPainter &p, int x, int y, bool ready);

// The translation of a key in the context "Game".
QString gameText(const QString &key);
