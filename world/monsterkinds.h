#pragma once
// The thirteen walking and flying creature kinds (2 to 14): Monsters that
// differ by their constants and a few hooks. The missions and scripts scale
// their health, damage, speed and colour after construction.
//
// Constants set by every constructor: side 2, layer 2 (Brain and Gecko 3),
// health 100 (Spider 500), friction 0.004 (Spider 0.01), bounce 0.4 (the
// Spider keeps the creature's 0.6), flags 0x80 | 0x100, grid layer 0 (Ptero
// and Bat fly: grid layer 1). Times in ms, turn rates in radians per ms,
// travel velocity in 16.16 units per ms.

#include "world/monster.h"

#include <cstdint>

class Alien : public Monster {
public:
    Alien();
};

class Zombie : public Monster {
public:
    Zombie();
};

// Moves in bursts: runs the creature update while its run lasts (400 to
// 999 ms), then only drifts on its physics through a pause (400 to 599 ms).
// Its travel velocity is 2.5 times what it is given.
class Spider : public Monster {
public:
    Spider();
    void setVelocity(float value) override;
    int update() override;

    int32_t pauseDeadline = 0; // game time at which the pause ends
    int32_t runDeadline = 0;   // game time at which the run ends
};

class Mantis : public Monster {
public:
    Mantis();
};

class Lightworm : public Monster {
public:
    Lightworm();
    // Its glow in the light pass.
    void drawOver() override;
};

// Its death splits it through the missions' creature factory
// (g_monsterHooks.medusaSplit).
class Medusa : public Monster {
public:
    Medusa();
    void killed(WorldObject *killer) override;
    void drawOver() override;
};

class Scorp : public Monster {
public:
    Scorp();
};

class Farshman : public Monster {
public:
    Farshman();
};

class Bug : public Monster {
public:
    Bug();
};

class Brain : public Monster {
public:
    Brain();
};

// Its swing is a sweep: from 160 to 320 ms into the swing the sweep angle
// turns from the heading to a quarter turn left, then back through the
// heading to a quarter turn right by 640 ms; on every tick of the sweep two
// MeleeHits fly across the sweep at 8 and 10 cells out.
class Gecko : public Monster {
public:
    Gecko();
    bool attackOverride() override;
    // Blood while it dies (effects on).
    void deadUpdate() override;
};

class Ptero : public Monster {
public:
    Ptero();
};

class Bat : public Monster {
public:
    Bat();
};
