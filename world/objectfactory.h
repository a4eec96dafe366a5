#pragma once
// Object kinds and the factory that turns a kind and its numeric arguments
// (a map element's values, a script call's arguments) into a new world
// object. The soldier (1), the projectiles (16..32) and the carried-items
// group (37) are made by their own code, never here.

#include <cstdint>

class WorldObject;

// The object kinds the factory makes: creatures 2..15, barrels and the box
// 33..36, guns 38..54, pick-ups 55..63, the region 64.
enum : int32_t {
    KindTrooper = 1,
    KindFirstCreature = 2,
    KindSpawner = 15,
    KindFirstProjectile = 16,
    KindLastProjectile = 32,
    KindBarrelFire = 33,
    KindBarrelPoison = 34,
    KindBarrelFreeze = 35,
    KindBox = 36,
    KindRegion = 64,
};

// A new object of the kind, constructed (it has an id and is linked) but not
// placed: the caller sets its position. args holds argCount numbers;
// arguments beyond the count read as 0, and integers are the numbers cut
// toward zero. Null for a kind the factory does not make, for a bad
// argument (the weapon slot of a Weapon must be 1..4, of Bullets 1..4 or 6)
// and when the object table is full. `reserved` is passed by every caller
// and ignored. A region (64) is made with its rectangle, args[0..3] in
// cells: corner and size.
WorldObject *createObject(int32_t kind, int32_t reserved, const double *args, int32_t argCount);
// The same without arguments.
WorldObject *createObject(int32_t kind);

// Whether createObject makes this kind at all (2..15, 33..36, 38..64).
constexpr bool isFactoryKind(int32_t kind)
{
    return (kind >= KindFirstCreature && kind <= KindSpawner) || (kind >= KindBarrelFire && kind <= KindBox)
           || (kind >= 38 && kind <= KindRegion);
}
