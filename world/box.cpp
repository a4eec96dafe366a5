/*
 * Builds boxes, breaks them when killed and draws them. The constructor sets the physical values
 * through Body and draws a random heading only when the box got an id; createBox hands back only
 * such a box. killed makes its sound, splinters and debris only while effects are on, then asks
 * for removal in every case, and draw uses g_boxArt as the world resources filled it.
 */
#include "world/box.h"

#include "world/clocks.h"
#include "world/effectrandom.h"
#include "world/game.h"
#include "world/gunfx.h"
#include "world/itemdraw.h"
#include "world/objectfactory.h"
#include "world/random.h"
#include "world/worldfx.h"

#include <cstdlib>

BoxArt g_boxArt;

Box::Box() : Body(KindBox, 1, 0)
{
    footprint = 4;
    setMass(120.0f);
    health = 100.0f;
    friction = 0.004f;
    bounce = 0.4f;
    gridLayer = 0;
    flags |= ObjFriction | ObjGrid;
    // The heading comes from gameRandom only for a box that got an id; createBox deletes any
    // other.
    if (id != 0) {
        const uint32_t turn = gameRandom(20);
        heading = float(turn);
    }
}

void Box::killed(WorldObject *)
{
    // Picture and sound only; effectRandom shapes them.
    if (g_effectsOn) {
        // The sound is skipped when it is empty or already counted in use twice or more.
        if (soundSystem && !g_boxArt.sound.isEmpty() && soundSystem->countUsing(g_boxArt.sound) < 2)
            soundSystem->playSound(g_boxArt.sound, effectsGain(0.6f));
        const int32_t spread = 2 * footprint + 1;
        if (g_worldFx) {
            for (int32_t i = 0; i < 10 * g_effectsLevel; ++i) {
                // Each offset is a whole cell in -footprint..footprint plus a 16.16 fraction: with
                // footprint 4, spread is 9, so a non-negative draw gives cellX in -4..4.
                const int32_t cellX = effectRandom() % spread - footprint;
                const int32_t fractionX = effectRandom() % 65536;
                const int32_t cellY = effectRandom() % spread - footprint;
                const int32_t fractionY = effectRandom() % 65536;
                const int32_t ox = cellX * 65536 + fractionX;
                const int32_t oy = cellY * 65536 + fractionY;
                const float angle = float(effectRandom() % 6283) * 0.001f;
                const float speed = float(1000 + effectRandom() % 3000);
                g_worldFx->splinter(x + ox, y + oy, angle, speed, 2.0f, GColor(1.0f, 0.9f, 0.8f, 0.6f));
            }
        }
        for (int32_t i = 0; i < 7 * g_effectsLevel; ++i) {
            EffectRequest debris;
            debris.type = EffectDebris;
            debris.x = x;
            debris.y = y;
            debris.angle = heading;
            debris.size = float(footprint);
            if (makeEffect(debris) == 0)
                break; // no effect pool
        }
    }
    requestRemoval();
}

void Box::draw()
{
    if (!placed || g_boxArt.texture.isNull() || !worldCanDraw())
        return;
    worldColor(1.0f, 1.0f, 1.0f, 1.0f);
    worldQuad(g_boxArt.texture, float(footprint + 1) * 65536.0f);
}

WorldObject *createBox()
{
    if (objectTableFull())
        return nullptr;
    Box *b = new Box();
    if (b->id == 0) {
        delete b;
        return nullptr;
    }
    return b;
}
