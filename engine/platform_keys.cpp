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
    // The special keys are the layout's own.
    if (stored >= 0x1000 && stored <= 0x10ff)
        return stored;
    const bool latin = (stored >= 'A' && stored <= 'Z') || (stored >= '0' && stored <= '9');
    for (const Place &p : places) {
        if (p.scanCode != nativeScanCode)
            continue;
        // A Latin letter or digit is itself wherever it lies (a French
        // layout's Z is Z). A letter key's other ASCII characters stay
        // themselves too; the digit row and the grave accent's key count by
        // place whatever they bring (Shift's "!", a French layout's "&").
        const bool letterKey = p.key >= 'A' && p.key <= 'Z';
        if (latin || (letterKey && stored < 0x80))
            return stored;
        return p.key;
    }
    return stored;
}
