/*
 * Builds each creature kind by filling the shared Monster fields from a per-kind Constants bundle
 * through setUp, then adjusting a few fields in the constructor body. Because setUp runs first,
 * any assignment after it (Spider's health, friction and bounce, the fliers' grid layer, the
 * frame-set choices) wins. A handful of kinds override behaviour: Spider alternates run and pause
 * phases in update, Lightworm and Medusa add an additive glow in drawOver, Medusa calls an
 * optional split hook after dying, and Gecko replaces its attack with sweeping melee shots and
 * bleeds while dying. createMonster maps a kind number to its constructor and throws away any
 * creature that got no id.
 */
#include "world/monsterkinds.h"

#include "world/clocks.h"
#include "world/effectrandom.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/itemdraw.h"
#include "world/projectile.h"
#include "world/projectilekinds.h"
#include "world/random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {


// Per-kind values in the order the brace initialisers in the constructors list them; walk, swing
// and death are durations in ms, and corpse becomes corpseScale.
struct Constants {
    float mass;
    int32_t footprint;
    float size;
    float velocity;
    float turnRate;
    int32_t walk, swing, death;
    bool stands;
    float corpse;
};

// Copies the bundle onto the monster and sets the physics defaults every kind starts from; flags
// are OR-ed in so that bits set by the Monster constructor survive.
void setUp(Monster &m, const Constants &c)
{
    m.setMass(c.mass);
    m.footprint = c.footprint;
    m.size = c.size;
    m.travelVelocity = c.velocity;
    m.turnRate = c.turnRate;
    m.walkCycle = c.walk;
    m.swingDuration = c.swing;
    m.deathDuration = c.death;
    m.standsWhileAttacking = c.stands;
    m.corpseScale = c.corpse;
    m.friction = 0.004f;
    m.bounce = 0.4f;
    m.health = 100.0f;
    m.gridLayer = 0;
    m.flags |= ObjFriction | ObjGrid;
}

// The glow of a creature in the light pass: its frame, additive, turned by
// its heading (the over-pass is not turned by the paint).
void drawGlow(const Monster &m, float alpha)
{
    // An unplaced creature, or a world that cannot draw, gets no glow.
    if (!m.placed || !worldCanDraw())
        return;
    int32_t set = 0, frame = 0;
    float factor = 1.0f;
    // currentFrame picks the frame set, the frame and a size factor; with no current frame nothing
    // is drawn.
    if (!m.currentFrame(set, frame, factor))
        return;
    // Mode 4 is set on this local GTexture, which the comment above calls additive.
    GTexture glow = g_creatureArt[m.family].frames[set][frame];
    glow.setMode(4);
    WorldDrawScope scope;
    // The rotation and colour are issued while the WorldDrawScope object is alive.
    worldRotate(m.heading);
    GColor c = m.color;
    c.a *= alpha;
    worldColor(c);
    // The quad's size is (footprint + 1) x corpseScale x size x factor cells, widened by 1.2; for
    // a Lightworm (footprint 3, corpse 3, size 1) with factor 1 that is 4 x 3 x 1.2 = 14.4 cells,
    // times 65536 for 16.16.
    worldQuad(glow, float(m.footprint + 1) * m.corpseScale * m.size * factor * 65536.0f * 1.2f);
}

} // namespace

Alien::Alien() : Monster(KindAlien, 2, 2)
{
    setUp(*this, {40.0f, 3, 0.75f, 8.0f, 0.002f, 640, 640, 640, true, 3.0f});
}

Zombie::Zombie() : Monster(KindZombie, 2, 2)
{
    setUp(*this, {40.0f, 3, 0.75f, 8.0f, 0.0017f, 640, 640, 640, true, 3.0f});
    // The walk frames cut a smaller piece (0.68) of their sheet cells.
    walkSize = 0.68f;
}

Spider::Spider() : Monster(KindSpider, 2, 2)
{
    // The spider starts with no travel velocity of its own; setVelocity gives it one, scaled.
    setUp(*this, {40.0f, 3, 0.75f, 0.0f, 0.001f, 640, 640, 640, false, 3.0f});
    health = 500.0f;
    friction = 0.01f;
    bounce = 0.6f;
}

void Spider::setVelocity(float value)
{
    // The given value is multiplied by 2.5 before boundedTravelVelocity limits it: a value of 8
    // asks for 20.
    travelVelocity = boundedTravelVelocity(value * 2.5f);
}

int Spider::update()
{
    // Only a living spider moves in bursts; its death runs on the clock.
    if (placed && health > 0.0f) {
        // Once both deadlines have passed a new phase starts. pauseDeadline <= runDeadline means
        // the last phase was a run (or nothing has run yet, both 0), so a pause of 400 to 599 ms
        // begins; otherwise a run of 400 to 999 ms begins. The two phases therefore alternate.
        if (g_gameTime > pauseDeadline && g_gameTime > runDeadline) {
            if (pauseDeadline <= runDeadline) {
                const int32_t r = int32_t(gameRandom(200));
                pauseDeadline = g_gameTime + 400 + r;
            } else {
                const int32_t r = int32_t(gameRandom(600));
                runDeadline = g_gameTime + 400 + r;
            }
        }
        // During a pause only the Body physics runs, so the creature drifts without steering.
        if (g_gameTime < pauseDeadline)
            return Body::update();
    }
    // A running, dead or unplaced spider takes the full Monster update.
    return Monster::update();
}

Mantis::Mantis() : Monster(KindMantis, 2, 2)
{
    setUp(*this, {80.0f, 2, 0.6667f, 12.0f, 0.002f, 640, 640, 640, true, 2.0f});
}

Lightworm::Lightworm() : Monster(KindLightworm, 2, 2)
{
    setUp(*this, {80.0f, 3, 1.0f, 12.0f, 0.0015f, 640, 640, 640, false, 3.0f});
    bloodFlag = true;
}

void Lightworm::drawOver()
{
    drawGlow(*this, health > 0.0f ? 0.6f : 0.3f);
}

Medusa::Medusa() : Monster(KindMedusa, 2, 2)
{
    setUp(*this, {1000.0f, 0, 1.0f, 10.0f, 0.003f, 640, 640, 320, false, 3.0f});
}

void Medusa::killed(WorldObject *killer)
{
    // The base death runs first, then the split hook with this creature's id; the hook is optional
    // and skipped when unset.
    Monster::killed(killer);
    if (g_monsterHooks.medusaSplit)
        g_monsterHooks.medusaSplit(id);
}

void Medusa::drawOver()
{
    drawGlow(*this, health > 0.0f ? 0.5f : 0.25f);
}

Scorp::Scorp() : Monster(KindScorp, 2, 2)
{
    setUp(*this, {100.0f, 3, 0.75f, 8.0f, 0.0015f, 640, 640, 680, true, 2.4f});
}

Farshman::Farshman() : Monster(KindFarshman, 2, 2)
{
    setUp(*this, {400.0f, 7, 1.0f, 8.0f, 0.001f, 480, 640, 640, true, 2.4f});
}

Bug::Bug() : Monster(KindBug, 2, 2)
{
    setUp(*this, {400.0f, 6, 0.8571f, 8.0f, 0.001f, 640, 640, 640, true, 3.0f});
    // Two frame sets: walking (also shown while it bites) and dying.
    swingSet = 0;
    deathSet = 1;
}

Brain::Brain() : Monster(KindBrain, 3, 2)
{
    setUp(*this, {400.0f, 1, 1.0f, 8.0f, 0.0004f, 960, 640, 1280, true, 4.0f});
    swingSet = 0;
    deathSet = 1;
}

Gecko::Gecko() : Monster(KindGecko, 3, 2)
{
    setUp(*this, {400.0f, 7, 1.0f, 8.0f, 0.0015f, 640, 640, 2000, true, 3.6f});
    // Walk and death on the first sheet; the swing plays the 64-entry
    // sequence cut from the second sheet.
    deathSet = 1;
    swingSet = 2;
}

bool Gecko::attackOverride()
{
    // timer counts ms into the swing; outside 160 to 640 no shots are made, though true is still
    // returned.
    const int32_t t = timer;
    if (t < 160 || t > 640)
        return true;
    float sweep, sign;
    if (t <= 320) {
        // 0.00625 x 160 ms = 1, so at t = 320 the sweep stands a quarter turn left of the heading.
        // From 320 the second formula gives heading - (320 - 480) x 0.00625 x HalfPi = heading +
        // HalfPi, the same angle, and it reaches heading - HalfPi at 640.
        sweep = heading + float(t - 160) * HalfPi * 0.00625f;
        sign = 1.0f;
    } else {
        sweep = heading - float(t - 480) * HalfPi * 0.00625f;
        sign = -1.0f;
    }
    // The melee damage is scaled by slowFactor() once for both hits of this tick.
    const float damage = meleeDamage * slowFactor();
    const float c = std::cos(sweep), s = std::sin(sweep);
    for (int32_t i = 0; i < 2; ++i) {
        const float r = (i == 0 ? 8.0f : 10.0f) * 65536.0f;
        const int32_t px = x + int32_t(r * c);
        const int32_t py = y + int32_t(r * s);
        const float spread = gameRandomFloat(0.4f);
        // Each hit flies 0.8 to 1.2 quarter turns off the sweep line, turned the way the sweep is
        // moving (sign).
        const float angle = sweep + sign * (0.8f + spread) * HalfPi;
        // spawnShot answers null with a full object table; the mass is only set on a made hit.
        if (MeleeHit *hit = spawnShot<MeleeHit>(id, px, py, angle, 65536.0f, damage))
            hit->setMass(1.0f);
    }
    return true;
}

void Gecko::deadUpdate()
{
    // Picture only: a few drops a tick through the first half of its death.
    if (!g_effectsOn || timer >= deathDuration / 2 || effectRandom() % 3 != 0)
        return;
    // An angle from 0 to 6.282 radians in steps of 0.001.
    const float angle = float(effectRandom() % 6283) * 0.001f;
    // Half the blood level, at least one drop when blood is on: level 5 gives 2, level 1 gives 1,
    // level 0 gives none.
    const int32_t drops = g_bloodLevel > 0 ? std::max(g_bloodLevel / 2, 1) : 0;
    bleedAt(x, y, drops, angle, 6.283f, 1000, 4000, bloodColor, bloodFlag);
}

Ptero::Ptero() : Monster(KindPtero, 2, 2)
{
    setUp(*this, {100.0f, 3, 0.75f, 10.0f, 0.002f, 480, 320, 960, true, 3.0f});
    // Flying kinds sit on grid layer 1 instead of setUp's 0.
    gridLayer = 1;
}

Bat::Bat() : Monster(KindBat, 2, 2)
{
    setUp(*this, {40.0f, 3, 0.75f, 8.0f, 0.002f, 320, 640, 1280, false, 3.0f});
    gridLayer = 1;
}

WorldObject *createMonster(int32_t kind)
{
    // The table is checked before anything is allocated.
    if (objectTableFull())
        return nullptr;
    Monster *m = nullptr;
    switch (kind) {
    case KindAlien: m = new Alien(); break;
    case KindZombie: m = new Zombie(); break;
    case KindSpider: m = new Spider(); break;
    case KindMantis: m = new Mantis(); break;
    case KindLightworm: m = new Lightworm(); break;
    case KindMedusa: m = new Medusa(); break;
    case KindScorp: m = new Scorp(); break;
    case KindFarshman: m = new Farshman(); break;
    case KindBug: m = new Bug(); break;
    case KindBrain: m = new Brain(); break;
    case KindGecko: m = new Gecko(); break;
    case KindPtero: m = new Ptero(); break;
    case KindBat: m = new Bat(); break;
    // An unknown kind returns null without allocating.
    default: return nullptr;
    }
    // A constructor that could not take an id leaves id 0; that creature is deleted and null
    // returned.
    if (m->id == 0) {
        delete m;
        return nullptr;
    }
    return m;
}
