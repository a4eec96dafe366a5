// The fire routines of the seventeen gun kinds.

#include "world/gun.h"

#include "world/clocks.h"
#include "world/damage.h"
#include "world/effectrandom.h"
#include "world/game.h"
#include "world/geometry.h"
#include "world/gunfx.h"
#include "world/projectilekinds.h"
#include "world/random.h"
#include "world/trooper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// 30 x 65536; results of vectorLength are compared against it directly.
constexpr float Cells30 = 1966080.0f; // 30 cells in 16.16
constexpr float Cells60 = 3932160.0f; // 60 cells in 16.16

// Used to look an object up again after damage, since a hit may leave it dying; a dying or
// vanished object counts as gone.
WorldObject *liveObject(int32_t id)
{
    WorldObject *o = objectById(id);
    return (o && !o->isDying()) ? o : nullptr;
}

// A projectile of kind T from the near muzzle point along angle, sent off at
// speed. Null when the object table is full.
template <class T, class... Extra>
T *shoot(const Gun &gun, const Trooper &holder, float angle, float speed, Extra... extra)
{
    int32_t mx, my;
    gun.muzzlePosition(mx, my, true);
    T *shot = spawnShot<T>(holder.id, mx, my, angle, extra...);
    // The projectile is moved only when it spawned. With a full object table the shot is lost, but
    // the caller's sharpness loss and sound still follow.
    if (shot)
        shot->moveAlongHeading(speed);
    return shot;
}

// A casing thrown out beside the holder: angle heading + pi/2 - c plus up to
// m thousandths.
void casing(const Gun &gun, const Trooper &holder, float c, int m, float speed, float size,
            const GColor &colour)
{
    if (!g_effectsOn)
        return;
    int32_t sx, sy;
    gun.sidePosition(sx, sy);
    // For the Ak (c 0.3, m 600) the casing leaves between heading + pi/2 - 0.3 and heading + pi/2
    // + 0.299. m must be positive because it is a modulus. The draw comes from effectRandom, so
    // the game-random sequence is not touched.
    const float angle = holder.heading + Pi / 2.0f - c + float(effectRandom() % m) * 0.001f;
    fxCasing(sx, sy, angle, speed, size, colour);
}

void muzzleFlash(const Gun &gun, const Trooper &holder, int32_t type)
{
    if (!g_effectsOn)
        return;
    int32_t fx, fy;
    gun.muzzlePosition(fx, fy, false);
    fxFlash(type, fx, fy, holder.heading);
}

// The distance from the holder to its aim point, 16.16.
float aimDistance(const Trooper &h)
{
    // Computed in double so the squared 16.16 differences neither overflow nor lose precision; a
    // target 10 cells away gives 655360.
    const double dx = double(h.aimX) - h.x, dy = double(h.aimY) - h.y;
    return float(std::sqrt(dx * dx + dy * dy));
}

} // namespace

// --- 38 Ak -------------------------------------------------------------------------

Ak::Ak()
    : Gun(KindAk)
{
}

void Ak::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    // spreadAngle reads the sharpness before lowerSharpness drops it, so each shot is aimed with
    // the accuracy left over from the previous one.
    const float angle = spreadAngle(6.0f);
    lowerSharpness(0.1f);
    Bullet *b = shoot<Bullet>(*this, *h, angle, 20000.0f);
    if (b && h->secondGun) {
        // The second rifle loads its bullets with the person's element.
        static const int32_t elements[PersonCount] = {1, 4, 2, 3, 0};
        // The person is clamped into 0..PersonCount-1, so an out-of-range value picks the last
        // entry instead of reading past the table.
        b->element = elements[std::clamp(h->person, 0, PersonCount - 1)];
    }
    if (g_effectsOn) {
        // No more than six Ak fire sounds play at once; shots beyond that fire silently.
        playWeaponSound(g_weaponSounds.akFire, 0.6f, 6);
        muzzleFlash(*this, *h, EffectMuzzleFlash);
        // The casing speed is 600 plus 0..1399 from effectRandom.
        casing(*this, *h, 0.3f, 600, float(600 + effectRandom() % 1400), 1.2f, GColor(0.8f, 0.7f, 0.2f, 1.0f));
    }
}

// --- 39 RocketLauncher -----------------------------------------------------------------

RocketLauncher::RocketLauncher()
    : Gun(KindRocketLauncher)
{
}

void RocketLauncher::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    // Rockets fly straight along the heading, with no spread and no loss of sharpness.
    shoot<Rocket>(*this, *h, h->heading, 4000.0f);
    // Called even while effects are off; playWeaponSound itself returns then.
    playWeaponSound(g_weaponSounds.rocketFire, 1.0f);
}

// --- 40 Wave -----------------------------------------------------------------------

Wave::Wave()
    : Gun(KindWave)
{
}

void Wave::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    const float heading0 = h->heading;
    // The cone: full strength straight ahead up to 60 cells, none behind.
    std::vector<int32_t> struck;
    // Walks every object and keeps the ids of placed, living enemy bodies that are not items.
    // Damage is dealt in a second pass, so the walk is finished before any hit can change objects.
    for (int32_t i = g_allObjects.head; i;) {
        WorldObject *o = objectById(i);
        // A dangling id ends the walk.
        if (!o)
            break;
        i = o->allNext;
        if ((o->flags & ObjBody) && !(o->flags & ObjItem) && o->placed && o->side != h->side && !o->isDying())
            struck.push_back(o->id);
    }
    for (int32_t oid : struck) {
        WorldObject *o = liveObject(oid);
        if (!o || !o->placed)
            continue;
        const float dx = float(int64_t(o->x) - h->x), dy = float(int64_t(o->y) - h->y);
        const float d = vectorLength(dx, dy);
        const float a = vectorAngle(dx, dy);
        // f falls from 1 straight ahead to 0 behind. An enemy pi/2 off the heading gets f = |pi/2
        // - pi| / pi = 0.5, so it is struck only within 30 cells, for 12.5 damage and a push of
        // 250000.
        const float f = std::fabs(std::fmod(std::fabs(a - heading0), TwoPi) - Pi) / Pi;
        if (!(d <= f * Cells60))
            continue;
        applyDamage(h->id, oid, 25.0f * f, a, 500000.0f * f);
        // Looked up again because applyDamage may have left the object dying.
        passHolderStatus(liveObject(oid), f);
    }
    if (g_effectsOn) {
        playThrottledSound(g_weaponSounds.waveFire, 0.6f);
        int32_t fx, fy;
        muzzlePosition(fx, fy, false);
        for (int i = 1; i <= 2; ++i) {
            // Ring i starts at size i, grows to 10 x i, and moves at 1000 x i along the heading,
            // truncated to whole units.
            const float vx = float(int32_t(1000.0f * float(i) * std::cos(heading0)));
            const float vy = float(int32_t(1000.0f * float(i) * std::sin(heading0)));
            fxScatter(EffectWave, fx, fy, vx, vy, float(i), 10.0f * float(i), 0, 35.0f * float(i),
                      GColor(0.6f, 0.6f, 1.0f, 0.4f));
        }
    }
}

// --- 41 Minigun ----------------------------------------------------------------------

Minigun::Minigun()
    : Gun(KindMinigun)
{
}

void Minigun::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    // A divisor of 3 doubles the spread of the k = 6 guns at the same sharpness, while each shot
    // costs only 0.04 sharpness.
    const float angle = spreadAngle(3.0f);
    lowerSharpness(0.04f);
    if (Bullet *b = shoot<Bullet>(*this, *h, angle, 40000.0f)) {
        b->narrowSpray = false;
        b->setMass(2.0f);
    }
    if (g_effectsOn) {
        playWeaponSound(g_weaponSounds.akFire, 0.5f, 6);
        muzzleFlash(*this, *h, EffectMuzzleFlash2);
        casing(*this, *h, 0.3f, 600, float(1000 + effectRandom() % 2200), 1.0f, GColor(0.8f, 0.8f, 1.0f, 1.0f));
    }
}

// --- 42 Flamethrower -------------------------------------------------------------------

Flamethrower::Flamethrower()
    : Gun(KindFlamethrower)
{
}

void Flamethrower::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    int32_t mx, my;
    muzzlePosition(mx, my, true);
    for (int i = 0; i < 2; ++i) {
        // Each flame starts at the near muzzle along the heading; the three numbers are passed to
        // Flame as they stand.
        Flame *f = spawnShot<Flame>(h->id, mx, my, h->heading, 1.6f, 10.0f, 6.0f);
        // All four game-random draws come before the null check, so a failed spawn uses up the
        // same numbers as a successful one and later draws stay in step.
        const uint32_t push = gameRandom(800);
        const uint32_t turn = gameRandom(65536);
        const uint32_t jitterX = gameRandom(600);
        const uint32_t jitterY = gameRandom(600);
        if (!f)
            continue;
        // The speed is 3000 plus the push draw. Each velocity component is then shifted by its
        // jitter draw minus 300, which centres the jitter on zero.
        f->moveAlongHeading(3000.0f + float(push));
        // A sprite rotation: the velocity is already set.
        f->heading = float(turn);
        f->velocityX += float(jitterX) - 300.0f;
        f->velocityY += float(jitterY) - 300.0f;
    }
    if (g_effectsOn) {
        // The variant comes from std::rand. The other variant is passed too, so the 100 ms
        // throttle covers both buffers.
        const int v = std::rand() % 2;
        playThrottledSound(g_weaponSounds.flamethrowerFire[v], 0.4f, &g_weaponSounds.flamethrowerFire[1 - v]);
    }
}

// --- 43 Reaper -------------------------------------------------------------------------

Reaper::Reaper()
    : Gun(KindReaper)
{
}

void Reaper::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    const float angle = spreadAngle(6.0f);
    lowerSharpness(0.1f);
    // The disk takes the spread angle, but the sparks below follow the plain heading.
    shoot<Disk>(*this, *h, angle, 10000.0f);
    if (g_effectsOn) {
        playWeaponSound(g_weaponSounds.reaperFire, 0.6f, 3);
        int32_t mx, my;
        muzzlePosition(mx, my, true);
        fxSparks(mx, my, h->heading, Pi / 6.0f, 8, 1.0f, GColor(0.2f, 0.4f, 1.0f, 1.0f));
    }
}

// --- 44 Bfg ----------------------------------------------------------------------------

Bfg::Bfg()
    : Gun(KindBfg)
{
}

void Bfg::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    // n thousandths-ish steps of aim error, scaled so that a sharpness of 0
    // spreads over pi/6 like the other guns.
    const int32_t n = int32_t((1.0f - h->sharpness) * 5000.0f);
    float angle = h->heading;
    if (n > 0) {
        const uint32_t r = gameRandom(uint32_t(n));
        angle += (float(r) - float(n / 2)) * (Pi / 6.0f / 5000.0f);
    }
    shoot<BfgBall>(*this, *h, angle, 5000.0f);
    // Sharpness drops after the shot here, but the spread above was already taken from the old
    // value, as with the other guns.
    lowerSharpness(0.1f);
    if (g_effectsOn) {
        playWeaponSound(g_weaponSounds.bfgFire, 0.6f, 2);
        casing(*this, *h, 0.3f, 600, 1000.0f, 2.0f, GColor(0.6f, 0.8f, 0.8f, 1.0f));
    }
}

// --- 45 Gauss --------------------------------------------------------------------------

Gauss::Gauss()
    : Gun(KindGauss)
{
}

void Gauss::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    const float angle = spreadAngle(6.0f);
    lowerSharpness(0.1f);
    shoot<GaussRay>(*this, *h, angle, 60000.0f);
    if (g_effectsOn) {
        playWeaponSound(g_weaponSounds.gaussFire, 0.6f, 3);
        // The flash is placed at the holder's own position, not at the muzzle.
        fxFlash(EffectMuzzleFlash2, h->x, h->y, h->heading);
    }
}

// --- 46 MineLauncher -------------------------------------------------------------------

MineLauncher::MineLauncher()
    : Gun(KindMineLauncher)
{
}

void MineLauncher::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    // The launch speed grows with the aim distance: aiming 10 cells away (655360) gives 819.2.
    shoot<Mine>(*this, *h, h->heading, aimDistance(*h) * 0.00125f);
}

// --- 47 SmartRocketLauncher ---------------------------------------------------------------

SmartRocketLauncher::SmartRocketLauncher()
    : Gun(KindSmartRocketLauncher)
{
}

void SmartRocketLauncher::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    // The same rocket as the plain launcher but faster, made homing with a fixed damage, a turn
    // rate and a kept speed.
    if (Rocket *r = shoot<Rocket>(*this, *h, h->heading, 6000.0f)) {
        r->homing = true;
        r->damage = 40.0f;
        r->turnRate = 0.01f;
        r->keepSpeed = true;
    }
    playWeaponSound(g_weaponSounds.rocketFire, 1.0f);
}

// --- 48 IonRifle -------------------------------------------------------------------------

IonRifle::IonRifle()
    : Gun(KindIonRifle)
{
}

void IonRifle::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    const float angle = spreadAngle(6.0f);
    lowerSharpness(0.1f);
    // The 5 is forwarded to IonShot as an extra constructor argument.
    shoot<IonShot>(*this, *h, angle, 6000.0f, int32_t(5));
    if (g_effectsOn) {
        playWeaponSound(g_weaponSounds.ionFire, 0.6f, 4);
        muzzleFlash(*this, *h, EffectMuzzleFlash3);
        casing(*this, *h, 0.3f, 600, float(600 + effectRandom() % 2000), 1.5f, GColor(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

// --- 49 PlasmaShotgun -------------------------------------------------------------------

PlasmaShotgun::PlasmaShotgun()
    : Gun(KindPlasmaShotgun)
{
}

void PlasmaShotgun::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    for (int i = 0; i < 16; ++i) {
        // Each of the 16 pellets draws an offset from gameRandomFloat(0.6), shifted by -0.3 to
        // centre it on the heading, and a speed of 9000 plus gameRandom(3000). Sharpness is
        // neither read nor lowered.
        const float offset = gameRandomFloat(0.6f);
        const uint32_t extra = gameRandom(3000);
        shoot<PlasmaShot>(*this, *h, h->heading + offset - 0.3f, 9000.0f + float(extra));
    }
    if (g_effectsOn) {
        for (int i = 0; i < 2; ++i)
            casing(*this, *h, 0.5f, 1000, float(1000 + effectRandom() % 400), 1.8f, GColor(1.0f, 0.6f, 0.6f, 1.0f));
        playWeaponSound(g_weaponSounds.plasmaShotgunFire, 0.4f, 2);
    }
}

// --- 50 Lighting -----------------------------------------------------------------------

Lighting::Lighting()
    : Gun(KindLighting)
{
}

void Lighting::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    int32_t mx, my;
    // Bolts start at the far muzzle point, which is also the centre of the 30-cell reach.
    muzzlePosition(mx, my, false);
    if (g_effectsOn)
        fxGlow(mx, my, 0.0f, 0.0f, 2.8f, 2000, 5.0f, GColor(0.6f, 0.6f, 1.0f, 1.0f));

    // Every enemy body within 30 cells of the muzzle.
    std::vector<int32_t> struck;
    for (int32_t i = g_bodies.head; i;) {
        WorldObject *o = objectById(i);
        // The bodies list is linked through bodyNext; a missing or non-body entry ends the walk.
        if (!o || !(o->flags & ObjBody))
            break;
        i = static_cast<Body *>(o)->bodyNext;
        // Allies, items, bodies at zero health and dying bodies are skipped.
        if (o->side == h->side || (o->flags & ObjItem) || o->health == 0.0f || o->isDying())
            continue;
        const float d = vectorLength(float(int64_t(o->x) - mx), float(int64_t(o->y) - my));
        if (d <= Cells30)
            struck.push_back(o->id);
    }

    bool hit = false;
    for (int32_t oid : struck) {
        // Looked up again because damage to an earlier target may have removed or killed this one.
        WorldObject *o = liveObject(oid);
        if (!o)
            continue;
        hit = true;
        const float a = vectorAngle(float(int64_t(o->x) - mx), float(int64_t(o->y) - my));
        if (g_effectsOn) {
            fxBolt(mx, my, o->x, o->y, GColor(0.8f, 0.8f, 1.0f, 1.0f));
            fxGlow(o->x, o->y, 0.0f, 0.0f, 2.0f, 2000, 4.0f, GColor(0.6f, 0.6f, 1.0f, 1.0f));
            // Blood needs a target that bleeds and an effectRandom() % 5 below half of
            // g_bloodLevel, so a higher blood level gives more drops.
            if (o->bleeds == 1 && effectRandom() % 5 < g_bloodLevel / 2) {
                const float ba = a - 0.5f + float(effectRandom() % 1000) * 0.001f;
                fxBlood(o->x, o->y, ba, float(1000 + effectRandom() % 1000), o->bloodColor, o->bloodFlag);
            }
        }
        passHolderStatus(o, 1.0f);
        // A burning, poisoned or freezing soldier strikes harder.
        const float amount = 5.0f * (1.0f + h->fire + h->poison + h->freeze);
        // A holder with fire 0.5 and no poison or freeze strikes each target for 5 x 1.5 = 7.5,
        // with a push of 2000.
        applyDamage(h->id, oid, amount, a, 2000.0f);
    }
    if (!hit) {
        ++ammo; // a shot without a target costs nothing
    } else if (g_effectsOn) {
        // The sound plays only when at least one target was struck.
        playThrottledSound(g_weaponSounds.lighting, 0.6f);
    }
}

void Lighting::drawHeld()
{
    const Trooper *h = holderTrooper();
    if (!h || g_itemArt.corona.isNull())
        return;
    int32_t ox, oy;
    heldOffset(ox, oy);
    // One full turn every 2000 ms of game time. Subtracting the heading cancels the holder's turn
    // applied to this draw, so the corona spins at the same rate whichever way the holder faces.
    const float turn = float(g_gameTime % 2000) * TwoPi * 0.0005f - h->heading;
    // A half-size of 655360 is 10 cells.
    drawSprite(g_itemArt.corona, float(ox), float(oy), 655360.0f, 655360.0f, turn,
               GColor(1.0f, 1.0f, 1.0f, 0.6f), 4); // no alpha of its own: it lights up
}

void Lighting::drawHeldFlash()
{
    const Trooper *h = holderTrooper();
    if (!h || g_itemArt.light.isNull())
        return;
    // The over pass is not turned with the holder: turn the hand offset here.
    int32_t ox, oy;
    heldOffset(ox, oy);
    const float c = std::cos(h->heading), s = std::sin(h->heading);
    // The hand offset is rotated by the heading in the usual way. The light itself is unrotated,
    // 20 cells in half-size, and drawn in the texture's own mode.
    drawSprite(g_itemArt.light, float(ox) * c - float(oy) * s, float(ox) * s + float(oy) * c, 1310720.0f,
               1310720.0f, 0.0f, GColor(1.0f, 1.0f, 1.0f, 1.0f), g_itemArt.light.mode());
}

// --- 51 Sword --------------------------------------------------------------------------

Sword::Sword()
    : Gun(KindSword)
{
}

void Sword::stopSwing()
{
    // The dead holder passes no trigger state any more: release it here, or
    // the next update would start the swing again.
    triggerHeld = false;
    swinging = false;
    swingTime = 0;
}

int Sword::update()
{
    // A zero from the gun update is passed on without any swing.
    if (!Gun::update())
        return 0;
    const int32_t ft = g_frameTime;
    // While the trigger is held the time wraps round the 640 ms cycle, so 630 + 20 becomes 10.
    if (triggerHeld) {
        swinging = true;
        swingTime += ft;
        while (swingTime >= 640)
            swingTime -= 640;
    } else if (swingTime >= 480) {
        // The back stroke runs to its end.
        swinging = true;
        swingTime += ft;
        if (swingTime >= 640)
            swingTime = 0;
    } else {
        // The blade returns.
        swinging = false;
        // The blade returns faster the further it is into the swing. At 320 with a 20 ms frame it
        // falls by (1 + 0.5) x 20 = 30, to 290, and it never goes below 0.
        swingTime = std::max(0, int32_t(float(swingTime) - (1.0f + float(swingTime) * 0.0015625f) * float(ft)));
    }
    // A blade at rest makes no hit and no sound.
    if (swingTime == 0)
        return 1;
    Trooper *h = holderTrooper();
    if (!h)
        return 1;

    const float base = h->secondGun ? 3.0f * Pi / 4.0f : Pi / 2.0f;
    float blade, s;
    // Forward stroke: from 160 to 320 ms the blade sweeps from heading - base to heading + base,
    // since (t - 240) x 0.0125 runs from -1 to 1.
    if (swingTime >= 160 && swingTime <= 320) {
        blade = h->heading + base * float(swingTime - 240) * 0.0125f;
        // s gives the side the hits point to, flipped between a live swing and a returning blade.
        s = swinging ? -1.0f : 1.0f;
    } else if (swingTime >= 480 && swingTime <= 640) {
        // Back stroke: from 480 to 640 ms the blade sweeps back from heading + base to heading -
        // base.
        blade = h->heading - base * float(swingTime - 560) * 0.0125f;
        s = swinging ? 1.0f : -1.0f;
    } else {
        return 1; // no hit this tick
    }

    // A holder with a second gun gets the wider arc and a third hit at 12 cells.
    const int n = h->secondGun ? 3 : 2;
    const int32_t hid = h->id, hx = h->x, hy = h->y;
    for (int i = 0; i < n; ++i) {
        const float r = float(524288 + 131072 * i); // 8, 10, 12 cells
        // Each hit draws from the game-random sequence, so the swing is part of the game state,
        // unlike the effect helpers.
        const float jitter = gameRandomFloat(0.4f);
        const int32_t px = hx + int32_t(r * std::cos(blade));
        const int32_t py = hy + int32_t(r * std::sin(blade));
        // Each MeleeHit points across the blade, (0.8 + jitter) x pi/2 to the side given by s; the
        // last two arguments are passed to MeleeHit unchanged.
        spawnShot<MeleeHit>(hid, px, py, blade + s * (0.8f + jitter) * Pi / 2.0f, 65536.0f, 20.0f);
    }
    // Limit 1: no new sword sound starts while one still plays, even though this line runs on
    // every tick that strikes.
    playWeaponSound(g_weaponSounds.sword, 0.6f, 1);
    return 1;
}

// --- 52 GrenadeLauncher -------------------------------------------------------------------

GrenadeLauncher::GrenadeLauncher()
    : Gun(KindGrenadeLauncher)
{
}

void GrenadeLauncher::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    // Same launch rule as the mine launcher: the speed is the aim distance x 0.00125.
    shoot<Capsule>(*this, *h, h->heading, aimDistance(*h) * 0.00125f);
    playWeaponSound(g_weaponSounds.grenadeLauncherFire, 0.4f, 3);
}

// --- 53 SurikenLauncher -------------------------------------------------------------------

SurikenLauncher::SurikenLauncher()
    : Gun(KindSurikenLauncher)
{
}

void SurikenLauncher::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    // Homing with a kept speed and a slow turn, like the smart rocket, but its target is set to
    // the holder.
    if (Suriken *s = shoot<Suriken>(*this, *h, h->heading, 6000.0f)) {
        s->homing = true;
        s->turnRate = 0.01f;
        s->keepSpeed = true;
        // It turns back to its thrower.
        s->setTarget(h->id);
    }
}

// --- 54 Shocker ----------------------------------------------------------------------------

Shocker::Shocker()
    : Gun(KindShocker)
{
}

void Shocker::fire()
{
    Trooper *h = holderTrooper();
    if (!h)
        return;
    const float angle = spreadAngle(6.0f);
    lowerSharpness(0.1f);
    shoot<ShockerBolt>(*this, *h, angle, 4000.0f);
    // No g_effectsOn check is needed here; playWeaponSound returns while effects are off.
    playWeaponSound(g_weaponSounds.shockerFire, 0.6f, 2);
}
