#pragma once
// The world's pictures and sounds: global handles that start empty and are
// filled by their family's loader the first time a map (or the start-up)
// needs them, then kept for the rest of the run. A loader first tests its
// family's first handle and does nothing when it is filled; a missing file
// leaves handles empty, so the family is tried again at the next map load.
// Nothing at all loads while visual effects are off (g_effectsOn).
//
// Files: textures/<family>/<name>.jpg with the alpha mask <name>Mask.jpg,
// sounds sound/<name>.ogg; every file is read from disk first, then from
// the archives. Unit sheets are "textures/units/<family>.jpg" with
// "<family>Mask.jpg".
//
// Most handles live in the structs of the classes that draw or play them
// (g_itemArt, g_trooperArt, g_shotArt, g_weaponSounds, g_creatureArt,
// g_boxArt, g_barrelArt); the loaders here fill those.

#include "engine/image.h"
#include "engine/sound.h"
#include "engine/texture.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

// --- families and names ----------------------------------------------------------

constexpr int32_t PersonFamilyCount = 5; // 0 mercenary, 1 piro, 2 shooter, 3 shaft, 4 jady
constexpr int32_t GunTextureCount = 17;  // gun kinds 38..54

// "mercenary", "piro", "shooter", "shaft", "jady".
extern const char *const g_personFamilyNames[PersonFamilyCount];
// Picture names of the gun kinds 38..54 ("ak", "rocketLauncher", ...).
extern const char *const g_gunTextureNames[GunTextureCount];
// The creature family of a "use" name (world/monster.h), or -1.
int32_t creatureFamilyOfName(const QString &name);

// --- unit sheets ---------------------------------------------------------------------
//
// A sheet is one picture cut into frames of a grid; the frames share the
// sheet's texture. The creatures' frames go to g_creatureArt (world/
// monster.h), the soldiers' to g_trooperArt (world/trooper.h). Besides the
// frames, a piece of the sheet is kept as the kind's stamp image, from which
// the map builds the kind's ground stamp.

struct PersonSheets {
    GTexture sheet[PersonFamilyCount]; // filled = the person's sheet is loaded
    GImage stampImage[PersonFamilyCount];
};
extern PersonSheets g_personSheets;

// --- other pictures ---------------------------------------------------------------------

// Person portraits: the whole picture and a face rectangle of it.
struct PortraitArt {
    GTexture image[PersonFamilyCount];
    GTexture face[PersonFamilyCount];
};
extern PortraitArt g_portraits;

// The effects' pictures ("textures/game/").
struct EffectArt {
    GTexture flash;       // white, additive
    GTexture blood;
    GTexture sleeve;      // casings
    GTexture muzzleFlash;
    GTexture glow;        // makeGlowImage(256, 1.1)
    GTexture glowStrong;  // makeGlowImage(256, 1.6)
    GTexture sphere;
    GTexture shock;
    GTexture corona;
    GTexture ray;
    GTexture fire[4];     // as loaded, red/blue swapped, then also blue/green swapped, grey
    GTexture rocketBlow[16]; // 4 x 4 explosion frames
    GImage sleeveImage;   // kept for the ground stamps
    GImage rayImage;      // kept for the light sprites, as are these three:
    GImage sphereWhiteImage;
    GImage lightFlashImage;  // alpha from intensity x 1.2, white
    GImage lightMuzzleImage; // grey, alpha from intensity
};
extern EffectArt g_effectArt;

// Ground stamps: the images are loaded with the map's resources, the
// textures are built per map inside the ground render target (they belong to
// it and go with it).
struct StampArt {
    GImage bloodImage;
    GImage craterImage;
    GTexture blood, sleeve, crater, box;
    GTexture persons[PersonFamilyCount];
    // The creatures' stamps are their corpses, g_creatureArt[f].corpse.
};
extern StampArt g_stamps;

// Light sprites, built per map inside the shadow render target.
struct LightSprites {
    GTexture glow;        // makeGlowImage(256, 1.05), additive
    GTexture sphereWhite;
    GTexture flash;
    GTexture muzzleFlash;
    GTexture ray;
    GTexture cone;        // makeConeImage(256, 128), additive: the flashlight
};
extern LightSprites g_lightSprites;

// The crosshair: 32 frames of an 8 x 4 grid, and its segment.
struct CursorArt {
    GTexture sheet;
    GTexture frames[32];
    GTexture segment;
};
extern CursorArt g_cursorArt;

// The glow sphere of the menus.
struct SphereArt {
    float table[32] = {};
    GTexture glow;   // makeGlowImage(256, 1.1), additive
    GTexture left;   // (0, 0, 0.49, 1)
    GTexture right;  // (0.51, 0, 0.49, 1)
    GTexture middle; // (0.49, 0, 0.02, 1)
    GTexture metal;  // "textures/game/metalSphere.jpg"
};
extern SphereArt g_sphereArt;

// --- loaders ------------------------------------------------------------------------

// A size x size white picture whose alpha falls from the centre:
// a = ((1 - d / r) x factor)^3 capped at 1, r = size / 2, 0 from d >= r on.
GImage makeGlowImage(int size, float factor);
// A width x height white cone of light for additive drawing: its apex in the
// middle of the left column, widening to the full height at the right; alpha
// fades toward its soft sides and its far end and is 0 outside the cone, so
// it only ever adds light.
GImage makeConeImage(int width, int height);

void loadPersonSheet(int32_t person);
// A creature family of world/monster.h (the gecko with its second sheet).
void loadCreatureSheet(int32_t family);
// The guns (and the projectile pictures they fire) of the persons in play.
void loadGunTextures(const uint8_t personInPlay[PersonFamilyCount]);
void loadGrenadeTexture();
void loadItemTextures();
void loadElementTextures();
void loadEffectTextures();
void loadStampImages();
void loadPersonPortraits();
void loadCursorTextures();
void loadMetalSphere();
// The 42 sounds, once "sound/akFire.ogg" is filled; not without a sound
// device (nothing could play them).
void loadSounds();

// What the map loader runs with effects on (before the ground is built), in
// the map's order: items, effects, sounds, grenade, stamp images, the
// persons in play (g_resourceHooks), their guns, the portraits, their sheets,
// the creature sheets of g_map.usedKinds, the elements. Always true.
bool loadMapResources();
// Inside the ground target: the stamps of the blood, sleeve, crater and box
// images, of the persons in play and of the used creature kinds.
void buildStampTextures();
void releaseStampTextures();
// Inside the shadow target: the light sprites (also given to the items and
// the soldiers).
void buildLightSprites();
void releaseLightSprites();

// Registers the loaders and builders with the map loader (g_mapHooks).
void installWorldResources();

// What the resources ask of the game controller.
struct ResourceHooks {
    // Sets a byte for every person index that a player of the running game
    // plays (all five cleared before the call). Not set: no persons.
    std::function<void(uint8_t personInPlay[PersonFamilyCount])> personsInPlay;
};
extern ResourceHooks g_resourceHooks;

// --- counters -----------------------------------------------------------------------

// Every file a loader reads (a picture and its mask count as two), in all
// and per family ("mercenary", ..., "alien", ..., "items", "effects", "sounds",
// "weapons", "grenade", "portraits", "elements", "stamps", "cursor",
// "sphere").
struct ResourceReads {
    int32_t files = 0;
    std::map<QString, int32_t> byFamily;
    QStringList paths; // in the order read
    // Every sheet cut into frames: its file, its grid and the cells (column,
    // row) that its frames take.
    struct Sheet {
        int32_t cols = 0, rows = 0;
        std::vector<std::pair<int32_t, int32_t>> cells;
    };
    std::map<QString, Sheet> sheets;
    int32_t family(const QString &name) const
    {
        const auto it = byFamily.find(name);
        return it == byFamily.end() ? 0 : it->second;
    }
};
extern ResourceReads g_resourceReads;

// Empties every handle and the counters (tests, and before a new GL
// context takes over).
void clearWorldResources();
