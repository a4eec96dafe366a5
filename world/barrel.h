#pragma once
// Barrel (kinds 33 fire, 34 poison, 35 freeze): a heavy body that explodes
// 200 ms after it is killed, an area hit of its element credited to its
// killer. A barrel set burning or poisoned by another's blast burns down on
// its own and explodes in turn, credited through its status source; freezing
// does no damage, so a freeze barrel never sets off a chain.

#include "engine/texture.h"
#include "world/body.h"
#include "world/objectfactory.h" // KindBarrelFire .. KindBarrelFreeze

#include <cstdint>

class Barrel : public Body {
public:
    // Layer 1, side 0, footprint 3, mass 120, health 120, friction 0.004,
    // bounce 0.4, grid layer 0, flags 0x80 | 0x100, heading gameRandom(65536)
    // as radians. A kind outside 33..35 makes a fire barrel.
    explicit Barrel(int32_t kind);

    // The fuse starts (200 ms); the killer (none: 0) is credited.
    void killed(WorldObject *killer) override;
    // The physics step; the fuse burns down and the barrel explodes.
    int update() override;
    // The barrel picture tinted by its element.
    void draw() override;

    // The status the explosion sets: 3.0 in the barrel's element.
    float fireLoad() const;
    float poisonLoad() const;
    float freezeLoad() const;

    int32_t fuse = 0; // ms left; 0 = not lit

    static constexpr int32_t FuseTime = 200;
};

// A new barrel of kind 33..35, unplaced; null for another kind and when the
// object table is full.
WorldObject *createBarrel(int32_t kind);

// The barrel picture, filled by the world resources at a map load ("textures/
// elements/barrel.jpg" with its mask). Empty: barrels draw nothing.
struct BarrelArt {
    GTexture texture;
};
extern BarrelArt g_barrelArt;
