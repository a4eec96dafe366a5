/*
 * Applies damage, push, fire, poison and freeze to objects, and damage to walls. applyDamage
 * handles one target: a soldier may spread its hit over the other living soldiers by empathy level
 * and dies through killed, while any other object dies through die and credits a soldier attacker.
 * applyAreaHit scans the map cells around a point, scales every effect by distance and sends each
 * object's damage through applyDamage once, then makes particles, crater and sound only when
 * effects are on. damageMapElement lowers a wall's health and opens the wall at zero.
 */
#include "world/damage.h"

#include "engine/sound.h"
#include "world/body.h"
#include "world/clocks.h"
#include "world/effectrandom.h"
#include "world/events.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/gunfx.h"
#include "world/map.h"
#include "world/worldfx.h"
#include "world/worldobject.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>

SoldierDamage::~SoldierDamage() = default;

// Null for a null object or one without the soldier flag.
SoldierDamage *soldierOf(WorldObject *object)
{
    if (!object || !(object->flags & ObjSoldier))
        return nullptr;
    return object->asSoldierDamage();
}

namespace {

// The soldiers in list order (every soldier is on side 1).
template <class F>
void forEachSoldier(F f)
{
    // The next id is read before f runs, so the walk follows o's link as it stood before the call;
    // an id with no object ends the walk.
    for (int32_t i = g_sideLists[1].head; i;) {
        WorldObject *o = objectById(i);
        if (!o)
            break;
        i = o->sideNext;
        if ((o->flags & ObjSoldier) && !o->isDying())
            f(o);
    }
}

void shareDamage(WorldObject *target, int32_t empathy, float &amount)
{
    // Example: amount 100, four living soldiers (the target among them), share factor 0.5: share
    // is 12.5, the target keeps 100 - 3 * 12.5 = 62.5, and whatever another soldier cannot take
    // returns to it.
    int32_t soldiers = 0;
    forEachSoldier([&](WorldObject *) { ++soldiers; });
    if (soldiers < 1)
        return;
    const float share = amount / float(soldiers) * g_empathyShare[empathy];
    amount = amount - float(soldiers - 1) * share;
    forEachSoldier([&](WorldObject *s) {
        if (s == target)
            return;
        // A soldier never drops below 1 health from a share, and d is never negative when health
        // is already under 1.
        const float d = std::max(0.0f, std::min(share, s->health - 1.0f));
        s->health -= d;
        if (SoldierDamage *sd = soldierOf(s))
            sd->addDamageTaken(d);
        amount += share - d;
    });
}

float randomAngle()
{
    return float(effectRandom() % 6284) * 0.001f;
}

} // namespace

void applyDamage(int32_t attackerId, int32_t targetId, float amount, float angle, float force)
{
    WorldObject *target = objectById(targetId);
    // Nothing happens to a missing, dying or invulnerable target, not even the push.
    if (!target || target->isDying() || target->invulnerable)
        return;
    WorldObject *attacker = objectById(attackerId);
    // A dying attacker counts as none: it gets no credit and the death is given null.
    if (attacker && attacker->isDying())
        attacker = nullptr;

    if (amount != 0.0f) {
        if (target->flags & ObjSoldier) {
            // A soldier at exactly 0 health takes neither damage nor push.
            if (target->health == 0.0f)
                return;
            SoldierDamage *soldier = soldierOf(target);
            const int32_t empathy = soldier ? std::clamp(soldier->empathyLevel(), 0, 3) : 0;
            if (empathy > 0)
                shareDamage(target, empathy, amount);
            // The damage taken is the shared amount, counted at most up to the health the soldier
            // had.
            if (soldier)
                soldier->addDamageTaken(std::min(target->health, amount));
            // A hit that would leave 0 or less calls killed and leaves health as it was.
            if (target->health - amount > 0.0f)
                target->health -= amount;
            else
                target->killed(attacker);
        } else {
            // Health may go below zero; killedNow is true only on the hit that crosses from
            // positive to zero or less, so die and the kill credit come once.
            const bool alive = target->health > 0.0f;
            target->health -= amount;
            const bool killedNow = alive && target->health <= 0.0f;
            if (SoldierDamage *credit = soldierOf(attacker)) {
                // The soldier's damage dealt counts hits on the living (the
                // whole of the last one); what a dying body takes from
                // bullets, fire or poison until it is gone harms nothing.
                if (alive)
                    credit->addDamageDealt(amount);
                if (killedNow) {
                    credit->addKill();
                    credit->addExperience(target->experienceValue);
                }
            }
            if (killedNow)
                target->die(attacker);
        }
    }

    // The push goes along the angle and is scaled by mobility, which is 0 for an immovable body;
    // it applies even when the hit has just killed.
    if (force != 0.0f && (target->flags & ObjBody)) {
        Body *body = static_cast<Body *>(target);
        body->velocityX += std::cos(angle) * force * body->mobility;
        body->velocityY += std::sin(angle) * force * body->mobility;
    }
}

void applyAreaHit(int32_t x, int32_t y, float damage, int32_t radius, int32_t force,
                  int32_t attackerId, float fire, float poison, float freeze, int32_t splinters,
                  int32_t particleRounds, int32_t craterSize, float bloodFactor,
                  const SoundBuffer &sound)
{
    if (g_map.loaded()) {
        const int32_t cx = x >> 16, cy = y >> 16;
        // The square of cells within radius around the hit's cell, clipped to the map.
        const int64_t x0 = std::max<int64_t>(int64_t(cx) - radius, 0);
        const int64_t x1 = std::min<int64_t>(int64_t(cx) + radius, g_map.width - 1);
        const int64_t y0 = std::max<int64_t>(int64_t(cy) - radius, 0);
        const int64_t y1 = std::min<int64_t>(int64_t(cy) + radius, g_map.height - 1);
        const int32_t bloodCount = int32_t(float(g_bloodLevel) * bloodFactor);
        const WorldObject *attacker = objectById(attackerId);
        // With no attacker the side is -1 and no side is spared.
        const int32_t attackerSide = (attackerId != 0 && attacker) ? attacker->side : -1;

        // This call's hit set: nested area hits (from killed) keep their own.
        std::bitset<ObjectTableSize> hit;
        for (int64_t i = x0; i <= x1; ++i) {
            for (int64_t j = y0; j <= y1; ++j) {
                for (int layer = 0; layer < 2; ++layer) {
                    const int32_t id = g_map.cell(int(i), int(j), layer);
                    if (id <= 0 || id >= ObjectTableSize || id == attackerId || hit[size_t(id)])
                        continue;
                    WorldObject *o = objectById(id);
                    if (!o || o->isDying())
                        continue;
                    if (attackerSide >= 0 && o->side == attackerSide)
                        continue;
                    // Marked before the distance test, so an object whose footprint spans many
                    // cells or both layers is looked at once.
                    hit[size_t(id)] = true;

                    // Distance runs from the hit's cell to the object's own cell. Example: radius
                    // 5, dist 2 gives k = 0.6; dist >= radius is skipped, so a radius of 0 hits
                    // nothing and k never divides by zero.
                    const int32_t dx = o->cellX - cx, dy = o->cellY - cy;
                    const int32_t dist = int32_t(vectorLength(float(dx), float(dy)));
                    if (dist >= radius)
                        continue;
                    const float k = 1.0f - float(dist) / float(radius);

                    if (o->flags & ObjBody) {
                        Body *b = static_cast<Body *>(o);
                        // Example: force 3, k 0.6, dist 2 gives push 3 * 10000 * 0.6 / 6 = 3000
                        // per cell of dx or dy, outward from the hit; the +4 keeps dist 0 finite.
                        const float push = float(force) * 10000.0f * k / float(dist + 4);
                        b->velocityX += float(dx) * push * b->mobility;
                        b->velocityY += float(dy) * push * b->mobility;
                    }
                    o->setFire(k * fire, attackerId);
                    o->setPoison(k * poison, attackerId);
                    o->setFreeze(k * freeze, attackerId);
                    applyDamage(attackerId, id, k * damage, 0.0f, 0.0f);

                    // Looked up again because the damage above may have left the id with no
                    // object.
                    o = objectById(id);
                    if (o && k > 0.7f && (o->flags & ObjCreature) && bloodCount != 0 && g_effectsOn
                        && g_worldFx) {
                        const int32_t drops = int32_t(float(bloodCount) * k);
                        const float base = vectorAngle(float(dx), float(dy));
                        for (int32_t n = 0; n < drops; ++n) {
                            // Drops spread within 1 radian either side of the outward direction; k
                            // > 0.7 keeps the speed factor (k - 0.5) positive.
                            const float a = base + float(effectRandom() % 2000) * 0.001f - 1.0f;
                            const float s = float(effectRandom() % 8000 + 10000) * (k - 0.5f);
                            g_worldFx->blood(o->x, o->y, a, s, o->bloodColor, o->bloodFlag);
                        }
                    }
                }
            }
        }
    }

    // Everything below is picture and sound only, so the game's results do not depend on it.
    if (!g_effectsOn)
        return;
    if (g_worldFx) {
        const auto splinter = [x, y](const GColor &colour) {
            const float angle = randomAngle();
            const float speed = float(1000 + effectRandom() % 3000);
            g_worldFx->splinter(x, y, angle, speed, 3.0f, colour);
        };
        for (int32_t r = 0; r < particleRounds; ++r) {
            if (fire != 0.0f)
                splinter(GColor(1.0f, 0.0f, 0.0f, 1.0f));
            if (poison != 0.0f)
                splinter(GColor(0.0f, 1.0f, 0.0f, 1.0f));
            if (freeze != 0.0f)
                splinter(GColor(0.0f, 0.0f, 1.0f, 1.0f));
        }
        if (craterSize != 0) {
            // Turned whether or not a ground takes the stamp, so that the
            // looks after it are the same in a window and without one.
            const float turn = randomAngle();
            if (g_stampGround)
                g_worldFx->crater(int32_t(std::clamp<int64_t>(int64_t(craterSize) * 65536, 0, INT32_MAX)), turn);
        }
        if (splinters != 0)
            g_worldFx->areaHit(x, y, splinters);
    }
    if (soundSystem)
        soundSystem->playSound(sound, effectsGain(1.0f));
}

void damageMapElement(int32_t element, float amount)
{
    const WallEdge *edge = g_wallEdges.get(element);
    if (!edge)
        return;
    Wall *wall = g_wallRecords.get(edge->wall);
    // A wall with health -1 takes no damage.
    if (!wall || wall->health == -1.0f)
        return;
    const float before = wall->health;
    wall->health = std::max(0.0f, wall->health - amount);
    // Only the hit that brings health to 0 opens the wall and reports it; later hits keep it at 0
    // without repeating this.
    if (before != 0.0f && wall->health == 0.0f) {
        wall->setOpen(true);
        notifyElementBroken(wall->name);
    }
}
