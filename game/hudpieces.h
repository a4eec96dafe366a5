#pragma once
// The pieces of the heads-up display, cut from "textures/game/elements.jpg":
// the bar frames (icon box, the upper and lower halves of the bar body, the
// end cap), the bar fill with its round end, the turning sprite, the icons of
// health, the element perks, adrenalin, grenades and the five timed items,
// and the arrow the key-binding rows show for the mouse wheel.
//
// The layout is the game's own atlas in units of 32 texels. The data
// generator draws the picture from this same table (each piece in its own
// flat colour inside its rectangle), so the two cannot drift apart. The
// table is plain data: the generator includes it without the game.

#include <cstdint>

enum HudPiece : int {
    HudIconBox = 0,
    HudBarUpper,
    HudBarLower,
    HudBarEnd,
    HudFill,
    HudFillEnd,
    HudTurning,
    HudHealthIcon,
    HudFireIcon,
    HudPoisonIcon,
    HudFreezeIcon,
    HudAdrenalinIcon,
    HudGrenadeIcon,
    HudWheelArrow,
    HudStimpackIcon,
    HudInvisibilityIcon,
    HudDetectorIcon,
    HudShieldIcon,
    HudSlowmoIcon,
    HudPieceCount
};

// How the generator draws a piece.
enum class HudShape : int {
    Frame,     // a square outline
    UpperHalf, // the top edge and both sides of a bar body
    LowerHalf, // the bottom edge and both sides
    Cap,       // a rounded end cap
    Solid,     // the whole rectangle
    Disc,
    Star,
    Cross,
    Flame,
    Drop,
    Flake,
    Bolt,
    Grenade,
    Arrow, // pointing up
};

struct HudPieceSpec {
    const char *name;
    int x, y, w, h; // units of 32 texels
    uint8_t r, g, b; // the flat colour (white for pieces the game tints)
    HudShape shape;
};

constexpr int HudUnit = 32;      // texels per unit
constexpr int HudAtlasUnits = 16; // the picture is 512 x 512

inline constexpr HudPieceSpec g_hudPieceSpecs[HudPieceCount] = {
    {"iconBox", 0, 0, 4, 4, 80, 160, 255, HudShape::Frame},
    {"barUpper", 4, 0, 8, 2, 96, 192, 255, HudShape::UpperHalf},
    {"barLower", 4, 2, 8, 2, 64, 128, 224, HudShape::LowerHalf},
    {"barEnd", 12, 0, 2, 4, 160, 208, 255, HudShape::Cap},
    {"fill", 0, 4, 8, 2, 255, 255, 255, HudShape::Solid},
    {"fillEnd", 8, 4, 2, 2, 255, 255, 255, HudShape::Disc},
    {"turning", 12, 4, 4, 4, 255, 255, 255, HudShape::Star},
    {"health", 0, 6, 4, 4, 255, 64, 64, HudShape::Cross},
    {"fire", 4, 6, 4, 4, 255, 144, 32, HudShape::Flame},
    {"poison", 8, 6, 4, 4, 160, 255, 32, HudShape::Drop},
    {"freeze", 0, 10, 4, 4, 64, 224, 255, HudShape::Flake},
    {"adrenalin", 4, 10, 4, 4, 255, 64, 192, HudShape::Bolt},
    {"grenade", 8, 10, 4, 4, 224, 224, 64, HudShape::Grenade},
    {"wheelArrow", 12, 8, 2, 2, 255, 192, 64, HudShape::Arrow},
    {"stimpack", 14, 8, 2, 2, 255, 128, 128, HudShape::Cross},
    {"invisibility", 12, 10, 2, 2, 128, 128, 255, HudShape::Disc},
    {"detector", 14, 10, 2, 2, 255, 255, 128, HudShape::Frame},
    {"shield", 12, 12, 2, 2, 255, 128, 255, HudShape::Drop},
    {"slowmo", 14, 12, 2, 2, 128, 255, 255, HudShape::Star},
};
