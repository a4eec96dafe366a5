#pragma once
// Keys by their place on the keyboard. A non-Latin layout (Cyrillic, Greek...)
// gives the letter and digit keys its own characters, and a French one puts
// punctuation on the digit row, none of which a binding names; those keys
// count as the Latin key of their place, as the bindings and the console
// key are meant: the keys the player sees as W, A, S, D, the digits and the
// grave accent.

#include <QtGlobal>

// The stored key code (engine/events.h) of a key event: the layout's own key
// for special keys, Latin letters and digits, and ASCII characters of letter
// keys; otherwise, when the key's place (the X key code of the event) is a
// letter, digit or grave-accent key, the Latin code of that place.
int placedKeyCode(int qtKey, quint32 nativeScanCode);
