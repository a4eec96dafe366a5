/*
 * Element barrels: a heavy grid body with a random heading. Once killed, it burns a short fuse in
 * update() after the physics step. When the fuse runs out it casts one area hit carrying 3.0
 * status of its own element, credited to statusSource, and asks for removal. draw() tints the
 * shared picture by kind.
 */
#include "world/barrel.h"

#include "world/clocks.h"
#include "world/damage.h"
#include "world/gunfx.h"
#include "world/itemdraw.h"
#include "world/objectfactory.h"
#include "world/random.h"

BarrelArt g_barrelArt;

namespace {

constexpr float ElementStatus = 3.0f;

int32_t barrelKind(int32_t kind)
{
    return (kind >= KindBarrelFire && kind <= KindBarrelFreeze) ? kind : KindBarrelFire;
}

} // namespace

Barrel::Barrel(int32_t kind_) : Body(barrelKind(kind_), 1, 0)
{
    footprint = 3;
    setMass(120.0f);
    health = 120.0f;
    friction = 0.004f;
    bounce = 0.4f;
    gridLayer = 0;
    flags |= ObjFriction | ObjGrid;
    // Only a registered object draws from gameRandom; createBarrel deletes unregistered ones.
    if (id != 0) {
        const uint32_t turn = gameRandom(65536);
        heading = float(turn);
    }
}

float Barrel::fireLoad() const
{
    return kind == KindBarrelFire ? ElementStatus : 0.0f;
}

float Barrel::poisonLoad() const
{
    return kind == KindBarrelPoison ? ElementStatus : 0.0f;
}

float Barrel::freezeLoad() const
{
    return kind == KindBarrelFreeze ? ElementStatus : 0.0f;
}

void Barrel::killed(WorldObject *killer)
{
    fuse = FuseTime;
    statusSource = killer ? killer->id : 0;
}

int Barrel::update()
{
    // A body ended by its physics step gets no fuse work.
    if (Body::update() == 0)
        return 0;
    if (fuse <= 0)
        return 1;
    fuse -= g_frameTime;
    // With a 16 ms frame, a 200 ms fuse reaches -8 on the 13th update and explodes then.
    if (fuse > 0)
        return 1;
    fuse = 0;
    applyAreaHit(x, y, 100.0f, 60, 80, statusSource, fireLoad(), poisonLoad(), freezeLoad(), 40, 20,
                 15, 2.0f, g_weaponSounds.explosion);
    requestRemoval();
    return WorldObject::update();
}

void Barrel::draw()
{
    if (!placed || g_barrelArt.texture.isNull() || !worldCanDraw())
        return;
    switch (kind) {
    case KindBarrelPoison:
        worldColor(0.6f, 1.0f, 0.5f, 1.0f);
        break;
    case KindBarrelFreeze:
        worldColor(0.5f, 0.75f, 1.0f, 1.0f);
        break;
    default:
        worldColor(1.0f, 0.55f, 0.4f, 1.0f);
        break;
    }
    // Footprint 3 gives a quad size of 4 * 65536 = 262144.
    worldQuad(g_barrelArt.texture, float(footprint + 1) * 65536.0f);
}

WorldObject *createBarrel(int32_t kind)
{
    // The kind is checked here because the constructor would turn an unknown kind into a fire
    // barrel.
    if (kind < KindBarrelFire || kind > KindBarrelFreeze || objectTableFull())
        return nullptr;
    Barrel *b = new Barrel(kind);
    if (b->id == 0) {
        delete b;
        return nullptr;
    }
    return b;
}
