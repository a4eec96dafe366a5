#include "engine/platform_keys.h"

#include "engine/events.h"

namespace {

// X key codes of the alphanumeric block (the same in the evdev and the older
// XFree86 key code sets): the Latin code of each place.
struct Place {
    quint32 scanCode;
    int key;
};

const Place places[] = {
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'}, {18, '9'}, {19, '0'},
    {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'}, {29, 'Y'}, {30, 'U'}, {31, 'I'}, {32, 'O'}, {33, 'P'},
    {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {42, 'G'}, {43, 'H'}, {44, 'J'}, {45, 'K'}, {46, 'L'},
    {49, 0x60},
    {52, 'Z'}, {53, 'X'}, {54, 'C'}, {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'},
};

} // namespace

int placedKeyCode(int qtKey, quint32 nativeScanCode)
{
    const int stored = storedKeyCode(qtKey);
    // ASCII keys and the special keys are the layout's own: a French layout's
    // Z is Z wherever it lies.
    if (stored < 0x80 || (stored >= 0x1000 && stored <= 0x10ff))
        return stored;
    for (const Place &p : places) {
        if (p.scanCode == nativeScanCode)
            return p.key;
    }
    return stored;
}
