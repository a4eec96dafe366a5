/*
 * Runs the creature base each tick. update first calls think, which picks a target and turns
 * toward it: by map region and route on the ground, by straight distance in the air. It may then
 * start a swing, pushes a force along the heading and advances timer, all slowed by freeze. timer
 * drives the swing's single hit, the walk and swing frames and, after death, the timed death: the
 * creature leaves the grid at half and stamps a corpse and removes itself at the end. target,
 * aimX/aimY, retargetTime and collisionCount carry the steering from tick to tick, and the draw
 * methods read timer through currentFrame.
 */
#include "world/monster.h"

#include "world/clocks.h"
#include "world/damage.h"
#include "world/effectrandom.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/gunfx.h"
#include "world/itemdraw.h"
#include "world/map.h"
#include "world/random.h"
#include "world/trooper.h"
#include "world/worldfx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// One record per picture family, indexed by Monster::family; the death cry, the corpse stamp and
// the drawn frames all read it.
CreatureArt g_creatureArt[CreatureFamilyCount];
MonsterHooks g_monsterHooks;

namespace {

// One map cell in 16.16 world units; sizes counted in cells are multiplied by it to give worldQuad
// half-sizes.
constexpr float Cell = 65536.0f;

// Indexed directly by CreatureFamily, so the order must match that enum.
const char *const FamilyNames[CreatureFamilyCount] = {
    "alien", "zombie", "spider", "mantis", "lightworm", "medusa", "scorp", "farshman",
    "bug",   "brain",  "gecko",  "ptero",  "bat",       "spawner", "minispawner",
};

// A game time ms ahead, without overflow.
int32_t timeAhead(int64_t ms)
{
    // The sum is formed in 64 bits so it cannot wrap before clampToInt narrows it.
    return clampToInt(int64_t(g_gameTime) + ms);
}

// Whether a soldier holds the invisibility item.
bool invisible(const Trooper *soldier)
{
    return soldier->hasItem(ItemInvisibility);
}

// The soldier list in its order (newest first).
template <class F>
void forEachSoldier(F f)
{
    // Follows trooperNext from the list head; id 0, or an id with no soldier, ends the walk.
    for (int32_t i = g_troopers.head; i;) {
        Trooper *t = trooperById(i);
        if (!t)
            break;
        // The next id is read before the callback runs, so the walk does not read t after f.
        i = t->trooperNext;
        if (!t->isDying())
            f(t);
    }
}

// A live object of an id (not one whose destructor runs), or null.
WorldObject *liveObject(int32_t id)
{
    WorldObject *o = objectById(id);
    return (o && !o->isDying()) ? o : nullptr;
}

} // namespace

const char *creatureFamilyName(int32_t family)
{
    return family >= 0 && family < CreatureFamilyCount ? FamilyNames[family] : nullptr;
}

int32_t creatureFamilyOfKind(int32_t kind)
{
    // Kinds 2..14 map by subtraction, e.g. KindBrain 11 gives 11 - 2 = 9, FamilyBrain; only the
    // large spawner's kind maps beyond that.
    if (kind >= KindAlien && kind <= KindBat)
        return kind - KindAlien;
    if (kind == KindCreatureSpawner)
        return FamilySpawner;
    return -1;
}

Monster *monsterById(int32_t id)
{
    WorldObject *o = objectById(id);
    // The flag is tested before asMonster, so non-creatures give null.
    return (o && (o->flags & ObjMonster)) ? o->asMonster() : nullptr;
}

// --- life ---------------------------------------------------------------------------

Monster::Monster(int32_t kind_, int32_t layer_, int32_t side_) : Body(kind_, layer_, side_)
{
    allowForgetSkip();
    plainObjectHits = true;
    flags |= ObjCreature | ObjLiving | ObjMonster;
    bounce = 0.6f;
    bleeds = 1;
    // Unknown kinds give -1; the clamp to 0 keeps family a valid index into g_creatureArt.
    family = std::max(creatureFamilyOfKind(kind_), 0);
}

Monster::~Monster() = default;

void Monster::killed(WorldObject *)
{
    // timer restarts so the death timing in update counts from 0; health -1 marks dead yet still
    // on the grid.
    timer = 0;
    health = -1.0f;
    attacking = false;
    // Pushed backwards (heading + Pi) at 1000 / mobility, e.g. mobility 2 gives 500; skipped at
    // mobility 0 to avoid dividing by zero.
    if (mobility != 0.0f)
        applyDamage(0, id, 0.0f, heading + Pi, 1000.0f / mobility);

    // The death cry: picture and sound only, never game state.
    if (g_effectsOn && soundSystem) {
        const SoundBuffer &cry = g_creatureArt[family].death;
        // At most four copies of one family's cry play at once.
        if (!cry.isEmpty() && soundSystem->countUsing(cry) < 4)
            soundSystem->playSound(cry, effectsGain(1.0f));
    }
}

int Monster::hitObject(WorldObject *object, int32_t x, int32_t y)
{
    return Body::hitObject(object, x, y);
}

void Monster::forget(int32_t objectId)
{
    // Ids are reused at once, so a kept id would later name an unrelated object.
    if (target == objectId)
        target = 0;
    if (lastBlocker == objectId)
        lastBlocker = 0;
    Body::forget(objectId);
}

bool Monster::attackOverride()
{
    return false;
}

void Monster::deadUpdate()
{
}

// --- steering ---------------------------------------------------------------------------

WorldObject *Monster::think()
{
    // Freezing scales the turn, e.g. freeze 0.25 turns at 75% of turnRate.
    const float turn = turnRate * slowFactor();
    if (flies())
        return thinkFlying(turn);
    return thinkGround(turn);
}

WorldObject *Monster::thinkGround(float turn)
{
    const int32_t area = g_map.regionAt(cellX, cellY);
    bool retarget = false;
    // A retarget happens when the deadline passes or the creature enters another region; the next
    // deadline is 1000 ms plus gameRandom(2000) ahead.
    if (g_gameTime > retargetTime || area != routeArea) {
        target = 0;
        routeArea = area;
        const int32_t extra = int32_t(gameRandom(2000));
        retargetTime = timeAhead(1000 + int64_t(extra));
        collisionCount = 0;
        retarget = true;
    }

    // Stuck behind one object for long: that object is in the way, attack it.
    if (target != 0 && collisionCount >= BlockedLimit && lastBlocker != 0 && liveObject(lastBlocker)) {
        target = lastBlocker;
        collisionCount = 0;
    }

    WorldObject *t = liveObject(target);
    // Only a target in the same region is steered at directly; otherwise the creature follows the
    // aim point from the last route choice.
    if (t && g_map.regionAt(t->cellX, t->cellY) == area) {
        turnTowardObject(t, turn);
        return t;
    }
    // Routes are recomputed only on a retarget; between retargets aimX/aimY stay as chosen.
    if (retarget) {
        chooseRoute();
        t = liveObject(target);
    }
    turnToward(aimX, aimY, turn);
    return t;
}

void Monster::chooseRoute()
{
    Trooper *best = nullptr;
    int32_t bestLength = -1, bestBranch = -1;
    // Keeps the soldier with the shortest route length; on a tie the first found (newest) stays.
    forEachSoldier([&](Trooper *s) {
        if (invisible(s))
            return;
        int32_t branch = -1, length = -1;
        if (!g_map.findRoute(x, y, s->x, s->y, branch, length))
            return;
        if (!best || length < bestLength) {
            best = s;
            bestLength = length;
            bestBranch = branch;
        }
    });

    if (!best) {
        aimAtRandomCell();
        return;
    }
    target = best->id;
    // With no usable branch the creature aims straight at the soldier.
    if (bestBranch < 0 || bestBranch >= int32_t(g_map.branches.size())) {
        aimX = best->x;
        aimY = best->y;
        return;
    }

    // Walk toward where the line to the soldier crosses the branch, kept on
    // the branch. When the line runs parallel to the branch there is no
    // crossing: head for the branch's middle instead. A branch of a single
    // point has no extent to clamp along: that point is the way through.
    const Branch &b = g_map.branches[size_t(bestBranch)];
    // The branch middle is the fallback for a point branch or when no crossing is found.
    int32_t cx = b.midX, cy = b.midY;
    int32_t ix = 0, iy = 0;
    if (!branchIsPoint(b) && segmentIntersection(x, y, best->x, best->y, b.x1, b.y1, b.x2, b.y2, ix, iy)) {
        cx = ix;
        cy = iy;
        // Clamps along x for horizontal branches, y for vertical: with x1 = 10, x2 = 20 and a
        // crossing at 25, the aim becomes (x2, y2).
        if (b.horizontal) {
            if (ix < b.x1) {
                cx = b.x1;
                cy = b.y1;
            } else if (ix > b.x2) {
                cx = b.x2;
                cy = b.y2;
            }
        } else {
            if (iy < b.y1) {
                cx = b.x1;
                cy = b.y1;
            } else if (iy > b.y2) {
                cx = b.x2;
                cy = b.y2;
            }
        }
    }
    // Each axis gets gameRandom(9) - 4 cells of offset, so creatures aiming at one branch do not
    // share one point.
    const int32_t ox = int32_t(gameRandom(9)) - 4;
    const int32_t oy = int32_t(gameRandom(9)) - 4;
    // Widened to 64 bits before scaling by 65536 so a point near the int32 limit is clamped, not
    // wrapped.
    aimX = clampToInt(int64_t(cx) + int64_t(ox) * 65536);
    aimY = clampToInt(int64_t(cy) + int64_t(oy) * 65536);
}

void Monster::aimAtRandomCell()
{
    // On an empty map the aim point is left unchanged.
    if (g_map.width <= 0 || g_map.height <= 0)
        return;
    const int32_t cx = int32_t(gameRandom(uint32_t(g_map.width)));
    const int32_t cy = int32_t(gameRandom(uint32_t(g_map.height)));
    aimX = cx << 16;
    aimY = cy << 16;
}

WorldObject *Monster::thinkFlying(float turn)
{
    // Fliers ignore regions and routes and take the nearest soldier by straight distance.
    if (g_gameTime > retargetTime) {
        const int32_t extra = int32_t(gameRandom(2000));
        retargetTime = timeAhead(1000 + int64_t(extra));
        // A long-blocked flier keeps its current target this round and only clears the count.
        if (collisionCount >= BlockedLimit) {
            collisionCount = 0;
        } else {
            target = 0;
            float bestDistance = 0.0f;
            forEachSoldier([&](Trooper *s) {
                if (s->health <= 0.0f || invisible(s))
                    return;
                const float d = vectorLength(float(int64_t(s->x) - x), float(int64_t(s->y) - y));
                if (target == 0 || d < bestDistance) {
                    target = s->id;
                    bestDistance = d;
                }
            });
        }
        if (target == 0)
            aimAtRandomCell();
    }
    WorldObject *t = liveObject(target);
    if (t) {
        // The aim follows a live target every tick, not just on a retarget.
        aimX = t->x;
        aimY = t->y;
    }
    turnToward(aimX, aimY, turn);
    return t;
}

// --- the swing ---------------------------------------------------------------------------

bool Monster::inReach(const WorldObject *object) const
{
    if (!object || !g_map.loaded())
        return false;
    // (footprint + 4) * 1.5 + the other's footprint, truncated toward zero:
    // in integers, exactly what the float sum gives for footprints this small.
    const int64_t reach = (3 * (int64_t(footprint) + 4) + 2 * int64_t(object->footprint)) / 2;
    const int64_t dx = int64_t(object->cellX) - cellX;
    const int64_t dy = int64_t(object->cellY) - cellY;
    if (dx == 0 && dy == 0)
        return false;
    // A square box test on cell offsets before the walk; reach must exceed both offsets.
    if (std::abs(dx) >= reach || std::abs(dy) >= reach)
        return false;
    // The ground cells on the line toward it, one step per cell of the longer
    // axis, up to its centre.
    const int64_t steps = std::max(std::abs(dx), std::abs(dy));
    // E.g. dx 3, dy 1: steps 3, cells +(1,0), +(2,0), +(3,1); the division truncates toward zero
    // for negative offsets too.
    for (int64_t i = 1; i <= steps; ++i) {
        const int64_t cx = cellX + dx * i / steps;
        const int64_t cy = cellY + dy * i / steps;
        if (!g_map.insideCell(int(cx), int(cy)))
            return false;
        // Only layer 0 is checked, so a flying object is never in reach; cells holding other ids
        // do not stop the walk.
        if (g_map.cell(int(cx), int(cy), 0) == object->id)
            return true;
    }
    return false;
}

void Monster::startSwing()
{
    timer = 0;
    collisionCount = 0;
    hitDone = false;
    attacking = true;
}

void Monster::meleeHit()
{
    // One hit per swing, not before half the swing, e.g. 320 ms of a 640 ms swing.
    if (!liveObject(target) || hitDone || timer < swingDuration / 2)
        return;
    hitDone = true;
    // E.g. footprint 2 gives 4 * 1.5 + 2 = 8 cells in front.
    const float reach = float(footprint + 2) * 1.5f + 2.0f;
    const int32_t hx = cellX + int32_t(std::cos(heading) * reach);
    const int32_t hy = cellY + int32_t(std::sin(heading) * reach);
    if (!g_map.insideCell(hx, hy))
        return;
    int32_t victimId = g_map.cell(hx, hy, 0);
    // The ground layer comes first; the air layer is hit only when the ground cell is empty.
    if (victimId == 0)
        victimId = g_map.cell(hx, hy, 1);
    WorldObject *victim = liveObject(victimId);
    // Health exactly 0 is a creature past half its death and off the grid.
    if (!victim || victim->health == 0.0f)
        return;
    // Read before applyDamage so the blood uses the victim's values from before the hit.
    const GColor blood = victim->bloodColor;
    const bool bloodFlag = victim->bloodFlag;
    const bool bleeding = victim->bleeds == 1;
    applyDamage(id, victimId, meleeDamage, heading, mass * 100.0f);
    if (bleeding)
        bleedAt(hx << 16, hy << 16, g_bloodLevel, heading, 1.0f, 1000, 3000, blood, bloodFlag);
}

void Monster::bleedAt(int32_t px, int32_t py, int32_t count, float angle, float spread,
                      int32_t minSpeed, int32_t speedRange, const GColor &colour, bool flag) const
{
    if (!g_effectsOn || !g_worldFx || speedRange <= 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // The angle varies uniformly within half the spread on each side of angle.
        const float a = angle + (float(effectRandom() % 1000) * 0.001f - 0.5f) * spread;
        // Speeds run from minSpeed to minSpeed + speedRange - 1; the guard above keeps the modulo
        // off zero.
        const float speed = float(minSpeed + effectRandom() % speedRange);
        g_worldFx->blood(px, py, a, speed, colour, flag);
    }
}

// --- update ---------------------------------------------------------------------------------

int Monster::update()
{
    // Unplaced creatures get only the base update: no steering, swing or death.
    if (!placed)
        return WorldObject::update();

    if (health > 0.0f) {
        // think must come first: its result is the object tested for reach.
        WorldObject *const hunted = think();

        if (!attacking && canAttack) {
            bool twitch = false;
            // A poisoned creature (poison above 1) swings when the draw over the frame time
            // returns 0; the frame-time test keeps gameRandom off 0.
            if (poison > 1.0f && g_frameTime > 0) {
                const uint32_t draw = gameRandom(uint32_t(g_frameTime));
                twitch = draw == 0;
            }
            if (twitch)
                startSwing();
            else if (inReach(hunted))
                startSwing();
        }

        const float slow = slowFactor();
        // A creature that stands while attacking keeps its previous force instead of a new push.
        if (!(attacking && standsWhileAttacking)) {
            float c, s;
            headingCosSin(c, s);
            forceX = c * travelVelocity * slow;
            forceY = s * travelVelocity * slow;
        }
        // The frame time is scaled by slowFactor, so a fully frozen creature's timer stops.
        timer += int32_t(float(g_frameTime) * slow);

        if (attacking) {
            if (!attackOverride())
                meleeHit();
            // The swing ends at swingDuration and timer restarts for the walk.
            if (timer >= swingDuration) {
                timer = 0;
                attacking = false;
            }
        } else if (walkCycle > 0 && (timer >= walkCycle || timer <= -walkCycle)) {
            // The remainder only where it changes the timer: a division is
            // dear, and the timer passes the cycle once in many ticks.
            timer %= walkCycle;
        }
        return Body::update();
    }

    // Dead: the timed death. The body still slides from its last push.
    timer += g_frameTime;
    deadUpdate();
    // Health goes from -1 to 0 once, at half the death, e.g. 320 ms of 640.
    if (health != 0.0f && timer >= deathDuration / 2) {
        health = 0.0f;
        leaveGrid();
    }
    // At the end the corpse is stamped and the base update runs instead of the physics step.
    if (timer >= deathDuration) {
        stampCorpse();
        requestRemoval();
        return WorldObject::update();
    }
    return Body::update();
}

void Monster::leaveGrid()
{
    // Guarded so a creature already off the grid is not removed twice.
    if (!(flags & ObjGrid))
        return;
    // removeFromGrid clears only the cells that hold this id; the creature
    // keeps its position (and counts as placed) until it is removed.
    removeFromGrid();
    flags &= ~uint32_t(ObjGrid);
    // Still counts as placed so the dying body keeps drawing.
    placed = true;
}

void Monster::stampCorpse()
{
    if (!g_effectsOn || !g_stampGround)
        return;
    const GTexture &corpse = g_creatureArt[family].corpse;
    if (corpse.isNull())
        return;
    GColor c = color;
    // The corpse takes the creature's colour at a fixed alpha of 0.9.
    c.a = 0.9f;
    worldColor(c);
    worldQuad(corpse, float(footprint + 1) * corpseScale * size * Cell);
}

// --- drawing ---------------------------------------------------------------------------------

bool Monster::currentFrame(int32_t &set, int32_t &frame, float &sizeFactor) const
{
    // The living state picks walk or swing; the dead use the death set at size factor 1.
    int64_t t = timer, duration;
    sizeFactor = 1.0f;
    if (health > 0.0f) {
        if (attacking) {
            set = swingSet;
            duration = swingDuration;
            sizeFactor = swingSize;
        } else {
            set = walkSet;
            duration = walkCycle;
            sizeFactor = walkSize;
        }
    } else {
        set = deathSet;
        duration = deathDuration;
    }
    if (family < 0 || family >= CreatureFamilyCount || set < 0 || set >= CreatureFrameSets)
        return false;
    // Clamped to the array bound so a bad count cannot index past frames.
    const int32_t count = std::clamp(g_creatureArt[family].frameCount[set], 0, CreatureMaxFrames);
    if (count == 0)
        return false;
    // E.g. 8 frames, timer 400, duration 640: 8*400/640 = 5; the clamp holds the last frame once
    // the timer passes the duration.
    frame = duration > 0 ? int32_t(std::clamp<int64_t>(count * t / duration, 0, count - 1)) : 0;
    return true;
}

const GTexture *Monster::drawnFrame(float &half) const
{
    if (!placed || !worldCanDraw())
        return nullptr;
    int32_t set = 0, frame = 0;
    float factor = 1.0f;
    if (!currentFrame(set, frame, factor))
        return nullptr;
    // E.g. footprint 1 with all scales 1 gives 2 cells, 131072 units.
    half = float(footprint + 1) * corpseScale * size * factor * Cell;
    return &g_creatureArt[family].frames[set][frame];
}

void Monster::drawUnder()
{
    float half = 0.0f;
    const GTexture *picture = drawnFrame(half);
    if (!picture)
        return;
    WorldDrawScope scope;
    // The shadow sits 15% of the half-size off on each axis; fliers cast a fainter one.
    worldTranslate(half * 0.15f, -half * 0.15f);
    worldRotate(heading);
    worldColor(0.0f, 0.0f, 0.0f, flies() ? 0.25f : 0.4f);
    worldQuad(*picture, half);
}

void Monster::draw()
{
    float half = 0.0f;
    const GTexture *found = drawnFrame(half);
    if (!found)
        return;
    const GTexture &picture = *found;
    GColor c = color;
    if (health <= 0.0f && deathDuration > 0)
        c.a *= 1.0f - 0.1f * float(timer) / float(deathDuration);
    worldColor(c);
    worldQuad(picture, half);

    // The overlay is drawn only when the three statuses average above zero, coloured fire, poison,
    // freeze as red, green, blue.
    if ((fire + poison + freeze) / 3.0f > 0.0f) {
        GTexture glow = picture;
        glow.setMode(4);
        worldColor(fire, poison, freeze, 1.0f);
        worldQuad(glow, half);
    }
}
