#pragma once
// Keys by their place on the keyboard. A non-Latin layout (Cyrillic, Greek...)
// gives the letter and digit keys its own characters, which no binding names;
// those keys count as the Latin key of their place, as the bindings and the
// console key are meant: the keys the player sees as W, A, S, D, the digits
// and the grave accent.

#include <QtGlobal>

// The stored key code (engine/events.h) of a key event: the layout's own key
// unless that is a character outside ASCII and the key's place (the X key
// code of the event) is a letter, digit or grave-accent key, whose Latin
// code is taken then.
int placedKeyCode(int qtKey, quint32 nativeScanCode);
