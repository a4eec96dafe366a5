/*
 * Holds the behaviour every shot shares. The constructor takes its side from the live owner, and a
 * soldier owner gets the shot appended to a doubly linked list of live shots, threaded through
 * nextShot and prevShot ids, whose head and tail ids sit on the Trooper; the destructor unlinks it
 * again. forget clears the owner and target ids when those objects go. update optionally steers
 * toward a target, runs the Body physics step, then adds the distance moved to flown. Steering
 * picks or keeps a target and aims through the map's route branches when a route exists.
 */
#include "world/projectile.h"

#include "world/clocks.h"
#include "world/geometry.h"
#include "world/map.h"
#include "world/random.h"
#include "world/trooper.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A live object of an id (not one whose destructor runs), or null.
WorldObject *liveObject(int32_t id)
{
    WorldObject *o = objectById(id);
    // Objects already being destroyed count as absent.
    return (o && !o->isDying()) ? o : nullptr;
}

int32_t sideOfOwner(int32_t ownerId)
{
    const WorldObject *o = liveObject(ownerId);
    // With no live owner the Body is built with side 0, while shotSide (set in the constructor)
    // becomes -1.
    return o ? o->side : 0;
}

Projectile *shotAt(int32_t id)
{
    WorldObject *o = objectById(id);
    // The flag check comes before the static_cast so that a non-projectile id yields null.
    return (o && (o->flags & ObjProjectile)) ? static_cast<Projectile *>(o) : nullptr;
}

} // namespace

Projectile *projectileById(int32_t id)
{
    return shotAt(id);
}

Projectile::Projectile(int32_t kind_, int32_t layer_, int32_t ownerId, int32_t px, int32_t py,
                       float angle, float damage_)
    : Body(kind_, layer_, sideOfOwner(ownerId))
{
    flags |= ObjShot | ObjProjectile;
    // Its forget clears only its own HeldId fields and statusSource: owner
    // (with the owner's list links that go with it) and target.
    allowForgetSkip();
    damage = damage_;
    // Without an id the shot must not join any owner's list, so the rest of construction is
    // skipped.
    if (id == 0)
        return;
    const WorldObject *o = liveObject(ownerId);
    // shotSide -1 makes sameSide false for every object.
    shotSide = o ? o->side : -1;
    // A missing or dying owner is recorded as no owner at all.
    setOwner(o ? ownerId : 0);
    heading = angle;
    setPosition(px, py);
}

Projectile::~Projectile()
{
    // A shot with id 0 was never linked, so there is nothing to undo.
    if (id == 0)
        return;
    // Only a soldier owner keeps a list.
    Trooper *t = trooperById(owner);
    if (!t)
        return;
    Projectile *p = shotAt(prevShot);
    Projectile *n = shotAt(nextShot);
    // With a previous shot the link skips this one; without one this shot was the head, and the
    // head moves to the next.
    if (p)
        p->nextShot = nextShot;
    else if (t->ownedHead == id)
        t->ownedHead = nextShot;
    if (n)
        n->prevShot = prevShot;
    else if (t->ownedTail == id)
        t->ownedTail = prevShot;
    // Links are cleared so that nothing later follows them.
    nextShot = prevShot = 0;
}

void Projectile::forget(int32_t objectId)
{
    Body::forget(objectId);
    if (objectId == owner) {
        // The owner's list goes with the owner.
        owner = 0;
        nextShot = prevShot = 0;
    }
    // The target id is dropped the same way, so steer never looks up a reused id.
    if (objectId == target)
        target = 0;
}

void Projectile::setOwner(int32_t ownerId)
{
    // The owner id is stored for any owner; only a soldier gets the list and the loads.
    owner = ownerId;
    Trooper *t = trooperById(ownerId);
    if (!t || id == 0)
        return;
    // Appends at the tail. With head 5 and tail 7, a new shot 9 gets prevShot 7, shot 7 gets
    // nextShot 9, and tail becomes 9. With an empty list (tail 0) shotAt finds nothing and the
    // head becomes 9 too.
    nextShot = 0;
    prevShot = t->ownedTail;
    if (Projectile *last = shotAt(t->ownedTail))
        last->nextShot = id;
    else
        t->ownedHead = id;
    t->ownedTail = id;
    // Each load is perk level x 0.2: level 3 gives 0.6.
    if (t->elementActive) {
        fireLoad = float(t->perkLevel[PerkFire]) * 0.2f;
        poisonLoad = float(t->perkLevel[PerkPoison]) * 0.2f;
        freezeLoad = float(t->perkLevel[PerkFreeze]) * 0.2f;
    }
}

void Projectile::setTarget(int32_t targetId)
{
    target = targetId;
    // fixedTarget makes steer keep this target instead of picking others.
    homing = true;
    fixedTarget = true;
}

void Projectile::passLoads(WorldObject *object) const
{
    if (!object)
        return;
    object->setFire(fireLoad, owner);
    object->setPoison(poisonLoad, owner);
    object->setFreeze(freezeLoad, owner);
}

bool Projectile::sameSide(const WorldObject *object) const
{
    // A shot without an owner has shotSide -1, which no object side equals.
    return object && shotSide >= 0 && object->side == shotSide;
}

WorldObject *Projectile::ownerObject() const
{
    return liveObject(owner);
}

float Projectile::currentSpeed() const
{
    return std::sqrt(velocityX * velocityX + velocityY * velocityY);
}

int32_t Projectile::pickTarget()
{
    int32_t best = 0;
    int32_t bestDistance = 0;
    // Walks the body list from its head; the next id is read before any continue.
    for (int32_t i = g_bodies.head; i;) {
        Body *b = static_cast<Body *>(objectById(i));
        // The walk stops at the first id that is no longer a body.
        if (!b || !(b->flags & ObjBody))
            break;
        const int32_t current = i;
        i = b->bodyNext;
        if (!(b->flags & ObjCreature) || b->isDying())
            continue;
        const double dx = double(b->x) - x, dy = double(b->y) - y;
        const double d = std::sqrt(dx * dx + dy * dy);
        // Distances above the int32 range are held at INT32_MAX.
        const int32_t distance = d < double(INT32_MAX) ? int32_t(d) : INT32_MAX;
        // Once a body is chosen, only a strictly nearer one is considered; before that every
        // creature is.
        if (best != 0 && distance >= bestDistance)
            continue;
        const uint32_t r = gameRandom(3);
        // A considered body is taken with a chance of one in three, or always when it is the
        // list's tail.
        if (r == 0 || current == g_bodies.tail) {
            best = current;
            bestDistance = distance;
        }
    }
    return best;
}

void Projectile::steer()
{
    WorldObject *t = liveObject(target);
    if (fixedTarget && t) {
        // A given target that has died is no longer steered at.
        if (t->health == 0.0f)
            t = nullptr;
    } else if (!(retargetTime > g_gameTime && t)) {
        const uint32_t wait = gameRandom(600);
        retargetTime = g_gameTime + 200 + int32_t(wait);
        if (!t) {
            const int32_t picked = pickTarget();
            // A pick of 0 leaves the old target id in place, though t becomes null and nothing is
            // steered at this tick.
            if (picked)
                target = picked;
            t = liveObject(picked);
        }
    }
    if (!t)
        return;

    int32_t branch = -1, length = 0;
    // The branch index from findRoute is range-checked before indexing g_map.branches; without a
    // route the shot turns straight at the target.
    if (g_map.findRoute(x, y, t->x, t->y, branch, length) && branch >= 0
        && branch < int32_t(g_map.branches.size())) {
        // Through the portal toward the target's region: aim at where the
        // line to the target crosses it, kept between its end points.
        const Branch &p = g_map.branches[size_t(branch)];
        int32_t ix = 0, iy = 0;
        if (branchIsPoint(p)) {
            // A door of one point: the crossing kept between its ends is it.
            turnToward(p.x1, p.y1, turnRate);
        } else if (segmentIntersection(x, y, t->x, t->y, p.x1, p.y1, p.x2, p.y2, ix, iy)) {
            int32_t ax = ix, ay = iy;
            // The crossing is compared along the portal's axis and held at its nearer end. For a
            // horizontal portal from x 10 to 20, a crossing at 25 lies past the second end, so the
            // shot aims at (x2, y2).
            const int32_t v = p.horizontal ? ix : iy;
            const int32_t first = p.horizontal ? p.x1 : p.y1;
            const int32_t second = p.horizontal ? p.x2 : p.y2;
            const bool rising = first <= second;
            if (rising ? v < first : v > first) {
                ax = p.x1;
                ay = p.y1;
            } else if (rising ? v > second : v < second) {
                ax = p.x2;
                ay = p.y2;
            }
            turnToward(ax, ay, turnRate);
        } else {
            // The line to the target misses the portal: the shot turns toward aimX, aimY.
            turnToward(aimX, aimY, turnRate);
        }
    } else {
        turnTowardObject(t, turnRate);
    }
    // keepSpeed re-applies the speed along the new heading, so turning does not change how fast
    // the shot moves.
    if (keepSpeed)
        moveAlongHeading(speed);
}

int Projectile::update()
{
    const int32_t oldX = x, oldY = y;
    // A shot already marked for removal is not steered.
    if (homing && !removeRequested)
        steer();
    // A 0 from the Body step means the shot was removed, and flown is left as it was.
    if (!Body::update())
        return 0;
    const double dx = double(x) - oldX, dy = double(y) - oldY;
    // The step is summed in double and held at INT32_MAX so that flown cannot wrap.
    const double total = double(flown) + std::sqrt(dx * dx + dy * dy);
    flown = total < double(INT32_MAX) ? int32_t(total) : INT32_MAX;
    return 1;
}
