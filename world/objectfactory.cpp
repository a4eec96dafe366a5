#include "world/objectfactory.h"

#include "world/barrel.h"
#include "world/box.h"
#include "world/gun.h"
#include "world/item.h"
#include "world/monster.h"
#include "world/region.h"
#include "world/spawner.h"
#include "world/worldobject.h"

#include <algorithm>
#include <cmath>

namespace {

// Argument i cut toward zero; missing, not a number or out of range read 0.
int32_t intArgument(const double *args, int32_t argCount, int32_t i)
{
    if (!args || i < 0 || i >= argCount)
        return 0;
    const double v = args[i];
    if (!std::isfinite(v) || v <= -2147483648.0 || v >= 2147483648.0)
        return 0;
    return int32_t(std::trunc(v));
}

// A whole number of cells as a 16.16 value, held within 2^14 cells so that a
// corner plus a size still fits 32 bits.
int32_t cellPosition(int32_t cells)
{
    return std::clamp(cells, -16384, 16383) * 65536;
}

} // namespace

WorldObject *createObject(int32_t kind, int32_t, const double *args, int32_t argCount)
{
    if (!isFactoryKind(kind) || objectTableFull())
        return nullptr;
    auto arg = [&](int32_t i) { return intArgument(args, argCount, i); };
    if (kind >= KindFirstGun && kind <= KindLastGun)
        return createGun(kind);
    if (kind >= KindWeapon && kind <= KindSlowmo)
        return createPickUp(kind, kind == KindWeapon || kind == KindBullets ? arg(0) : 0);
    if (kind == KindSpawner)
        return createSpawner(false, 0, arg(0), arg(1));
    if (kind < KindSpawner)
        return createMonster(kind);
    if (kind == KindBox)
        return createBox();
    if (kind >= KindBarrelFire && kind <= KindBarrelFreeze)
        return createBarrel(kind);
    if (kind == KindRegion) {
        // Corner and size in cells: watch mode 0, one object required, no
        // particles, not single-shot, no stay delay.
        return createRegion(cellPosition(arg(0)), cellPosition(arg(1)), cellPosition(arg(2)),
                            cellPosition(arg(3)), 0, 1, false, false, 0);
    }
    return nullptr;
}

WorldObject *createObject(int32_t kind)
{
    return createObject(kind, 0, nullptr, 0);
}
