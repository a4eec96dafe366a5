#pragma once
// Monster: the creature base (kinds 2 to 15). A body that picks a soldier to
// hunt, steers toward it (straight at it inside one map region, otherwise to
// the branch between regions that the map's routing gives), walks by a force
// along its heading, swings at what stands in front of it, dies with a timed
// death, leaves a stain on the ground and removes itself. Freezing slows its
// turning, walking and animation; poison makes it twitch into swings.
//
// The kinds (world/monsterkinds.h) set the constants and override the hooks;
// the spawner (world/spawner.h) is a creature too.

#include "engine/image.h"
#include "engine/sound.h"
#include "engine/texture.h"
#include "world/body.h"

#include <algorithm>
#include <cstdint>
#include <functional>

// Creature kinds (the spawner, 15, is KindSpawner of world/objectfactory.h).
enum CreatureKind : int32_t {
    KindAlien = 2,
    KindZombie = 3,
    KindSpider = 4,
    KindMantis = 5,
    KindLightworm = 6,
    KindMedusa = 7,
    KindScorp = 8,
    KindFarshman = 9,
    KindBug = 10,
    KindBrain = 11,
    KindGecko = 12,
    KindPtero = 13,
    KindBat = 14,
    KindCreatureSpawner = 15,
};

// --- pictures and sounds -----------------------------------------------------------

// The picture families of the creatures, in the order of the sheet table of
// the world resources ("alien" .. "minispawner"). Kinds 2..14 are families
// 0..12, the spawner 13 and the small spawner 14.
enum CreatureFamily : int32_t {
    FamilyAlien = 0,
    FamilyZombie,
    FamilySpider,
    FamilyMantis,
    FamilyLightworm,
    FamilyMedusa,
    FamilyScorp,
    FamilyFarshman,
    FamilyBug,
    FamilyBrain,
    FamilyGecko,
    FamilyPtero,
    FamilyBat,
    FamilySpawner,
    FamilyMiniSpawner,
    CreatureFamilyCount,
};

constexpr int32_t CreatureFrameSets = 3;
constexpr int32_t CreatureMaxFrames = 64;

// One family's pictures, filled by the world resources at a map load (with
// effects on). Empty handles draw and play nothing.
//
// frames[s] holds the sheet's frame sets in the order the sheet table lists
// them (set 0 = the first listed start row, and so on); for the gecko set 2
// is the 64-entry sequence cut from its second sheet, for the medusa set 2
// the ten frames counted from row 2. The creature classes decide what each
// set shows (walk, swing, death: Monster::walkSet, swingSet, deathSet).
struct CreatureArt {
    GTexture frames[CreatureFrameSets][CreatureMaxFrames];
    int32_t frameCount[CreatureFrameSets] = {0, 0, 0};
    // The sheet's stamp piece, kept for the corpse stamp.
    GImage stampImage;
    // The ground stamp of a dead creature (built per map while the ground
    // target is bound; handles emptied without deleting at the release).
    GTexture corpse;
    // "sound/<family>Die.ogg" for the families that have one.
    SoundBuffer death;
};
extern CreatureArt g_creatureArt[CreatureFamilyCount];

// "alien", "zombie", ..., "spawner", "minispawner"; null outside the range.
const char *creatureFamilyName(int32_t family);
// The family of a creature kind 2..15 (the large spawner's), -1 otherwise.
int32_t creatureFamilyOfKind(int32_t kind);

// --- the creature base ---------------------------------------------------------------

class Monster : public Body {
public:
    // flags | 0x4 | 0x400 | 0x800, bounce 0.6, bleeds 1.
    Monster(int32_t kind, int32_t layer, int32_t side);
    ~Monster() override;
    Monster *asMonster() override { return this; }

    // timer 0, health -1 (dead but still on the grid), thrown backwards at
    // speed 1000, a death sound (effects on).
    void killed(WorldObject *killer) override;
    // Drops the target and the last blocker when they go (ids are reused at
    // once).
    // Final: monsters let the forget walk skip them (it clears only counted ids).
    void forget(int32_t objectId) final;
    // Body's plain exchange. Final: the physics step takes it without the
    // call (plainObjectHits).
    int hitObject(WorldObject *object, int32_t x, int32_t y) final;
    // Steering, the swing and the walk, the physics step; the timed death.
    // Returns 0 when the creature has been removed (or its removal is due).
    int update() override;
    // The shadow: the current frame, dark and offset, turned by the heading.
    void drawUnder() override;
    // The current frame in the creature's colour, with the additive status
    // overlay; dying creatures fade slightly.
    void draw() override;

    // --- virtual operations added by Monster, in this order -----------------
    // True replaces the melee hit of a swing (the gecko's sweep).
    virtual bool attackOverride();
    // Called every tick while the creature is dead.
    virtual void deadUpdate();

    // --- operations ----------------------------------------------------------
    // Chooses the target and turns toward it (first in every update of a
    // living creature). Returns the live target after the choice, or null.
    WorldObject *think();
    // Whether the object is within reach and the line of ground cells from
    // here toward it meets its id. Never for the creature's own cell.
    bool inReach(const WorldObject *object) const;
    // Starts a swing: timer 0, blocked count 0, no hit yet.
    void startSwing();
    // The slowing of freezing: max(1 - freeze, 0).
    float slowFactor() const { return std::max(1.0f - freeze, 0.0f); }
    // Whether the creature flies (grid layer 1).
    bool flies() const { return gridLayer == 1; }
    // The frame set and frame that the draw shows now, and its size factor.
    // False when the family has no frames in that set.
    bool currentFrame(int32_t &set, int32_t &frame, float &sizeFactor) const;
    // The picture of the current frame and its half-size in 16.16 units;
    // null when nothing is drawn (not placed, no drawing, no frame).
    const GTexture *drawnFrame(float &half) const;

    // --- fields, in declared order ----------------------------------------------
    bool attacking = false;
    bool hitDone = false;
    int32_t walkCycle = 640;     // ms
    int32_t swingDuration = 640; // ms
    int32_t deathDuration = 640; // ms
    bool standsWhileAttacking = false;
    bool canAttack = true;
    float corpseScale = 1.0f;
    // The picture family and which of its frame sets show walking, swinging
    // and dying; the size factor of the walk and swing frames.
    int32_t family = 0;
    int32_t walkSet = 0, swingSet = 1, deathSet = 2;
    float walkSize = 1.0f, swingSize = 1.0f;
    float turnRate = 0.0f; // radians per ms

protected:
    // The base swing: one hit on the cell in front at half the swing.
    void meleeHit();
    // Half the death: the creature takes its id off the grid for good and
    // stamps nothing any more; it stays placed until its removal.
    void leaveGrid();
    // The end of the death: the corpse stamp into the ground (decals on).
    void stampCorpse();
    // Blood drops at (x, y) (effects on).
    void bleedAt(int32_t px, int32_t py, int32_t count, float angle, float spread, int32_t minSpeed,
                 int32_t speedRange, const GColor &colour, bool flag) const;

private:
    WorldObject *thinkGround(float turn);
    WorldObject *thinkFlying(float turn);
    // On a retarget: the nearest soldier by route, its aim point, or a random
    // cell when none can be reached.
    void chooseRoute();
    void aimAtRandomCell();
};

// The creature of an id (an object with flag 0x800), or null.
Monster *monsterById(int32_t id);

// A new creature of kind 2..14 with its constants, unplaced; null for any
// other kind and when the object table is full. The object factory makes the
// creatures through it (the spawner through createSpawner, world/spawner.h).
WorldObject *createMonster(int32_t kind);

// Blocked by one object this many times, a creature attacks it.
constexpr int32_t BlockedLimit = 101;

// What the creatures ask of the layers above the world; a hook that is not
// set is skipped.
struct MonsterHooks {
    // A medusa died (its killed operation): the missions' creature factory
    // makes the smaller medusas around it.
    std::function<void(int32_t medusaId)> medusaSplit;
};
extern MonsterHooks g_monsterHooks;
