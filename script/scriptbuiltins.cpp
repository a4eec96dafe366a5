// The 35 built-in functions of the map scripts. Each checks its arguments
// completely (count, variables and their types, the object's class, ranges)
// before it touches the world, so that a bad script fails with its line
// instead of breaking the game. Arguments are evaluated the same way whether
// visual effects are on or off: an argument may draw from gameRandom, and
// every process of a game must draw alike. An argument may also call a
// built-in that removes an object at once (an item handed to a soldier who
// takes it): objects are held by id while arguments are evaluated and looked
// up again afterwards.

#include "script/scriptengine.h"

#include "script/scriptwords.h"
#include "script/scriptworld.h"
#include "world/body.h"
#include "world/clocks.h"
#include "world/geometry.h"
#include "world/item.h"
#include "world/map.h"
#include "world/objectfactory.h"
#include "world/mapground.h"
#include "world/random.h"
#include "world/worldobject.h"

#include <cfloat>
#include <cmath>

namespace {

// Largest cell coordinate that still fits a 16.16 position.
constexpr int32_t MaxCellCoordinate = 32767;
// Region corners and sizes: corner + size must still fit a 16.16 position.
constexpr int32_t MaxRegionCells = 16383;
// Footprints (half-sizes in cells) a script may give.
constexpr int32_t MaxFootprint = 64;
// SpawnAddUnit rejects a queued count above this bound, so one call adds between 0 and 9999
// creatures to a spawner.
constexpr int32_t MaxQueuedCount = 9999;
// Charged through step() at the start of every built-in call, before any argument is evaluated; if
// the step budget refuses it, the call fails and nothing is evaluated or changed.
constexpr int64_t BuiltinCallSteps = 4;

// Clamps to the float range before narrowing, so a huge script number such as 1e300 becomes
// FLT_MAX and not infinity when it lands in a float field.
float toFloat(double value)
{
    return float(qBound(-double(FLT_MAX), value, double(FLT_MAX)));
}

// Adds in 64 bits and clamps, so a due time near the top saturates: game time 2147483000 plus a
// delay of 1000 gives INT32_MAX, not a negative time that would fire at once.
int32_t addClamped(int32_t a, int32_t b)
{
    return int32_t(qBound<int64_t>(INT32_MIN, int64_t(a) + b, INT32_MAX));
}

// Kinds 55 to 63 inclusive, nine kinds, are the ones AddItem accepts as item words.
bool isItemKind(int32_t kind)
{
    return kind >= 55 && kind <= 63;
}

// Values an effect needs after its kind.
int32_t effectValueCount(int32_t type)
{
    // A minimum: createObject fails with fewer values but evaluates and passes on any extra ones.
    switch (type) {
    case EffectSmoke:
        return 7;
    case EffectSplinter:
        return 5;
    case EffectLightingDoor:
    case EffectBrokenSparks:
        return 4;
    default:
        return 3; // LightingSwitch, Crater
    }
}

// Values an object kind needs after its kind.
int32_t objectValueCount(int32_t kind)
{
    // Also a minimum per kind: a region needs four values (corner then size), a spawner two, a
    // weapon or bullets one slot, every other kind none.
    switch (kind) {
    case KindRegion:
        return 4;
    case KindSpawner:
        return 2;
    case KindWeapon:
    case KindBullets:
        return 1;
    default:
        return 0;
    }
}

// Looks the name up in g_walls for an index, then takes that record from g_wallRecords; an unknown
// name gives null.
Wall *wallNamed(const QString &name)
{
    const auto it = g_walls.constFind(name);
    return it == g_walls.constEnd() ? nullptr : g_wallRecords.get(*it);
}

} // namespace

// Returns what fail returns, so a built-in can end with it directly when the world or game it
// needs is absent.
bool ScriptEngine::notAvailable(const QString &builtin)
{
    return fail(QStringLiteral("%1 not available").arg(builtin));
}

// Only checks that the name is declared and holds a unit; the id inside may belong to no object,
// which liveUnit checks.
ScriptValue *ScriptEngine::unitArgument(const QString &argument, const QString &builtin)
{
    ScriptValue *variable = findVariable(argument);
    if (!variable) {
        fail(QStringLiteral("%1: %2 is not declared").arg(builtin, argument));
        return nullptr;
    }
    if (variable->type != ScriptType::Unit) {
        fail(QStringLiteral("%1: %2 is no unit").arg(builtin, argument));
        return nullptr;
    }
    return variable;
}

// Callers use this twice around argument evaluation: once to fail early on a bad unit, and again
// afterwards because an argument may have removed the object.
WorldObject *ScriptEngine::liveUnit(const QString &argument, const QString &builtin)
{
    const ScriptValue *variable = unitArgument(argument, builtin);
    if (!variable)
        return nullptr;
    WorldObject *object = objectById(variable->id);
    if (!object || object->isDying()) {
        fail(QStringLiteral("%1: %2 holds no live object").arg(builtin, argument));
        return nullptr;
    }
    return object;
}

// `first` is the index of the kind word; every argument after it is a value. The word is tried as
// an object kind word, then as an effect word, then evaluated as a number giving a kind.
bool ScriptEngine::createObject(const QStringList &arguments, int32_t first, Number &result,
                                const QString &builtin)
{
    if (arguments.size() <= first)
        return fail(QStringLiteral("%1: wrong number of arguments").arg(builtin));
    const QString &word = arguments.at(first);
    const int32_t valueCount = int32_t(arguments.size()) - first - 1;
    int32_t kind = script::objectKind(word);
    // A declared variable with an effect's name hides the effect word, so the word is evaluated as
    // a number instead.
    const int32_t effect = kind == 0 && !findVariable(word) ? script::effectKind(word) : 0;
    if (kind == 0 && effect == 0) {
        double number = 0.0;
        // An expression such as a variable holding 58 yields kind 58; a result of 0 is rejected
        // below.
        if (!evaluateNumber(word, number))
            return false;
        kind = scriptToInt(number);
        if (kind == 0)
            return fail(QStringLiteral("%1: %2 is no object or effect kind").arg(builtin, word));
    }

    const int32_t needed = effect ? effectValueCount(effect) : objectValueCount(kind);
    if (effect == 0 && !isFactoryKind(kind))
        return fail(QStringLiteral("%1: kind %2 cannot be made").arg(builtin).arg(kind));
    if (valueCount < needed)
        return fail(QStringLiteral("%1: %2 needs %3 values").arg(builtin, word).arg(needed));

    // Every value is evaluated before ranges or the world are looked at, so each process draws
    // from gameRandom alike whether effects are on and whether a world exists.
    std::vector<double> values;
    values.reserve(size_t(valueCount));
    for (int32_t i = first + 1; i < arguments.size(); ++i) {
        double value = 0.0;
        if (!evaluateNumber(arguments.at(i), value))
            return false;
        values.push_back(value);
    }

    if (effect) {
        if (!m_world)
            return notAvailable(builtin);
        // Effect ids differ between processes and are 0 with effects off: the
        // script may keep the id and remove the effect, nothing else.
        result.value = g_effectsOn ? m_world->createEffect(effect, values) : 0;
        result.effect = true;
        return true;
    }

    // Range checks come after evaluation. Weapon slots are 1 to 4, bullets also allow 6. A region
    // corner may lie from -16383 to 16383 and its size from 0 to 16383, so corner plus size stays
    // within 32766 cells.
    switch (kind) {
    case KindWeapon:
    case KindBullets: {
        const int32_t slot = scriptToInt(values[0]);
        if (!((slot >= 1 && slot <= 4) || (kind == KindBullets && slot == 6)))
            return fail(QStringLiteral("%1: %2 is no weapon slot").arg(builtin).arg(slot));
        break;
    }
    case KindRegion:
        for (int i = 0; i < 4; ++i) {
            const int32_t cells = scriptToInt(values[size_t(i)]);
            if (cells < (i < 2 ? -MaxRegionCells : 0) || cells > MaxRegionCells)
                return fail(QStringLiteral("%1: the region lies outside the world").arg(builtin));
        }
        break;
    // The first spawner value must not be negative and the second, a footprint, must lie from 0 to
    // MaxFootprint.
    case KindSpawner:
        if (scriptToInt(values[0]) < 0 || scriptToInt(values[1]) < 0
            || scriptToInt(values[1]) > MaxFootprint)
            return fail(QStringLiteral("%1: bad spawner values").arg(builtin));
        break;
    default:
        break;
    }
    // The world is checked only after validation, so a bad script reports its own error even where
    // no world exists.
    if (!m_world)
        return notAvailable(builtin);
    // The result is the new object's id, which the script may store in a unit variable.
    result.value = m_world->createObject(kind, values);
    result.effect = false;
    return true;
}

// The caller guarantees exactly three arguments: target, event word and function name. The target
// is a timer variable, a unit variable, or an expression giving an object id.
bool ScriptEngine::connect(const QStringList &arguments)
{
    const QString &target = arguments.at(0);
    const QString &event = arguments.at(1);
    const QString &function = arguments.at(2);
    if (event.isEmpty())
        return fail(QStringLiteral("Connect: the event is missing"));
    if (!hasFunction(function))
        return fail(QStringLiteral("Connect: %1 is no function").arg(function));

    int32_t id = 0;
    if (const ScriptValue *variable = findVariable(target)) {
        if (variable->type == ScriptType::Timer) {
            // Timer handlers are keyed by the variable name, not an id; connecting the same timer
            // and event again replaces the function.
            m_timerConnections[target][event] = function;
            return true;
        }
        if (variable->type != ScriptType::Unit)
            return fail(QStringLiteral("Connect: %1 is no unit or timer").arg(target));
        id = variable->id;
    } else {
        double number = 0.0;
        if (!evaluateNumber(target, number))
            return false;
        id = scriptToInt(number);
    }
    // Ids outside 1 to ObjectTableSize - 1 are an error, while a valid id whose object is gone
    // just makes no connection and still succeeds.
    if (id <= 0 || id >= ObjectTableSize)
        return fail(QStringLiteral("Connect: %1 is no object").arg(target));
    // An id without object would hand the handler to whatever object gets the
    // id next: such a connection is not made.
    WorldObject *object = objectById(id);
    if (object && !object->isDying())
        m_objectConnections[id][event] = function;
    return true;
}

// The result defaults to 1, not an effect, so built-ins that set no value return 1 to the script.
bool ScriptEngine::callBuiltin(int32_t number, const QStringList &arguments, Number &result)
{
    // A call costs more than an operand (its name, its arguments cut
    // apart); what its arguments and footprint cost comes on top.
    if (!step(BuiltinCallSteps))
        return false;
    const QString name = script::builtinName(number);
    const int32_t count = int32_t(arguments.size());
    result.value = 1.0;
    result.effect = false;
    // Reports the count error under the built-in's name and hands back ok, so checks chain with
    // ||.
    const auto countIs = [&](bool ok) {
        if (!ok)
            fail(QStringLiteral("%1: wrong number of arguments").arg(name));
        return ok;
    };
    // Evaluates argument i as a number.
    const auto numberAt = [&](int32_t i, double &value) { return evaluateNumber(arguments.at(i), value); };
    // Evaluates argument i and converts it through scriptToInt.
    const auto intAt = [&](int32_t i, int32_t &value) {
        double number = 0.0;
        if (!evaluateNumber(arguments.at(i), number))
            return false;
        value = scriptToInt(number);
        return true;
    };

    switch (number) {
    case BiSender:
        if (!countIs(count == 0))
            return false;
        result.value = m_context.sender;
        return true;

    case BiParam: {
        int32_t index = 0;
        if (!countIs(count == 1) || !intAt(0, index))
            return false;
        // Only indices 0 and 1 exist; a parameter the current event did not supply reads as 0.
        if (index == 0)
            result.value = m_context.hasFirst ? m_context.first : 0;
        else if (index == 1)
            result.value = m_context.hasSecond ? m_context.second : 0;
        else
            return fail(QStringLiteral("Param: the index must be 0 or 1"));
        return true;
    }

    case BiCreate:
        return createObject(arguments, 0, result, name);

    case BiRemove: {
        if (!countIs(count == 1))
            return false;
        ScriptValue *variable = findVariable(arguments.at(0));
        if (!variable)
            return fail(QStringLiteral("Remove: %1 is not declared").arg(arguments.at(0)));
        if (variable->type == ScriptType::Unit) {
            WorldObject *object = objectById(variable->id);
            // Removing an object that is already gone or dying succeeds, so a script may remove
            // the same unit twice.
            if (!object || object->isDying())
                return true; // gone already
            if (object->flags & ObjSoldier)
                return fail(QStringLiteral("Remove: a soldier cannot be removed"));
            // Deferred: the object may be the one whose update or death is
            // running. Its connections go now, so that nothing reaches it,
            // and it leaves the grid at once.
            dropObjectEvents(object->id);
            object->removeFromGrid();
            object->requestRemoval();
            return true;
        }
        if (variable->type == ScriptType::Effect) {
            // Id 0 is what Create gives an effect while effects are off, so there is nothing to
            // remove.
            if (variable->id == 0)
                return true;
            if (!m_world)
                return notAvailable(name);
            m_world->removeEffect(variable->id);
            return true;
        }
        return fail(QStringLiteral("Remove: %1 is no unit or effect").arg(arguments.at(0)));
    }

    case BiConnect:
        return countIs(count == 3) && connect(arguments);

    case BiRand: {
        int32_t n = 0;
        if (!countIs(count == 1) || !intAt(0, n))
            return false;
        // The check comes before gameRandom, so a refused call draws nothing.
        if (n <= 0)
            return fail(QStringLiteral("Rand: the number must be above 0"));
        result.value = gameRandom(uint32_t(n));
        return true;
    }

    case BiMapWidth:
    case BiMapHeight:
        if (!countIs(count == 0))
            return false;
        result.value = number == BiMapWidth ? g_mapWidth : g_mapHeight;
        return true;

    case BiDif:
        if (!m_game)
            return notAvailable(name);
        // The game's difficulty plus one: difficulty 0 reads as 1.
        result.value = m_game->difficulty() + 1;
        return true;

    case BiPlayers:
        if (!m_game)
            return notAvailable(name);
        result.value = m_game->playerCount();
        return true;

    case BiTrooper: {
        int32_t n = 0;
        if (!countIs(count == 1) || !intAt(0, n))
            return false;
        if (!m_game)
            return notAvailable(name);
        // The result is the soldier's object id as the game reports it for that player index.
        result.value = m_game->playerSoldier(n);
        return true;
    }

    case BiRegionFunc:
    case BiRegionEnable: {
        // RegionFunc takes region, group, count and an optional flag; RegionEnable takes region
        // and on or off.
        if (!countIs(number == BiRegionFunc ? (count == 3 || count == 4) : count == 2))
            return false;
        WorldObject *region = liveUnit(arguments.at(0), name);
        if (!region)
            return false;
        if (region->kind != KindRegion)
            return fail(QStringLiteral("%1: %2 is no region").arg(name, arguments.at(0)));
        // Kept by id: later arguments may remove the region, and the world calls below take the
        // id, not the pointer.
        const int32_t regionId = region->id;
        if (number == BiRegionEnable) {
            double enabled = 0.0;
            if (!numberAt(1, enabled))
                return false;
            if (!m_world)
                return notAvailable(name);
            m_world->setRegionEnabled(regionId, enabled != 0.0);
            return true;
        }
        const int32_t group = script::groupWord(arguments.at(1));
        if (group < 0)
            return fail(QStringLiteral("RegionFunc: %1 is no group").arg(arguments.at(1)));
        int32_t required = 0;
        if (!intAt(2, required))
            return false;
        if (required < 0)
            return fail(QStringLiteral("RegionFunc: the count must not be negative"));
        // -1 stands for no fourth argument; any given number becomes 1 when nonzero, else 0.
        int32_t flag = -1;
        if (count == 4) {
            double value = 0.0;
            if (!numberAt(3, value))
                return false;
            flag = value != 0.0 ? 1 : 0;
        }
        if (!m_world)
            return notAvailable(name);
        m_world->setRegionWatch(regionId, group, required, flag);
        return true;
    }

    case BiWallFunc:
    case BiWallOpen: {
        // WallFunc takes two or three arguments; WallOpen takes at least two and neither evaluates
        // nor reads any beyond the second.
        if (!countIs(number == BiWallFunc ? (count == 2 || count == 3) : count >= 2))
            return false;
        Wall *wall = wallNamed(arguments.at(0));
        if (!wall)
            return fail(QStringLiteral("%1: no wall %2").arg(name, arguments.at(0)));
        double value = 0.0;
        if (!numberAt(1, value))
            return false;
        if (number == BiWallOpen) {
            wall->setOpen(value != 0.0);
            return true;
        }
        // WallFunc sets the wall's health; the optional third argument is stored as its text, not
        // evaluated.
        wall->health = toFloat(value);
        if (count == 3)
            wall->hiddenArea = arguments.at(2);
        return true;
    }

    case BiSpawnAddUnit:
    case BiSpawnAddRange: {
        if (!countIs(count == 3))
            return false;
        WorldObject *spawner = liveUnit(arguments.at(0), name);
        if (!spawner)
            return false;
        if (spawner->kind != KindSpawner)
            return fail(QStringLiteral("%1: %2 is no spawner").arg(name, arguments.at(0)));
        const int32_t spawnerId = spawner->id;
        // SpawnAddRange evaluates both numbers, so their draws happen as elsewhere, and returns 0
        // without changing the spawner.
        if (number == BiSpawnAddRange) {
            double a = 0.0, b = 0.0;
            if (!numberAt(1, a) || !numberAt(2, b))
                return false;
            result.value = 0.0;
            return true;
        }
        // The creature kind must be a kind word from 2 to 14; an expression is not accepted here.
        const int32_t kind = script::objectKind(arguments.at(1));
        if (kind < 2 || kind > 14)
            return fail(QStringLiteral("SpawnAddUnit: %1 is no creature kind").arg(arguments.at(1)));
        int32_t queued = 0;
        if (!intAt(2, queued))
            return false;
        if (queued < 0 || queued > MaxQueuedCount)
            return fail(QStringLiteral("SpawnAddUnit: the count must be 0 to %1").arg(MaxQueuedCount));
        if (!m_world)
            return notAvailable(name);
        m_world->spawnerAddUnit(spawnerId, kind, queued);
        return true;
    }

    case BiSetUnitRange:
    case BiSetUnitVelocity:
    case BiSetUnitAngle:
    case BiSetUnitHealth:
    case BiSetUnitMass:
    case BiSetUnitExp:
    case BiSetUnitDamage: {
        if (!countIs(count == 2))
            return false;
        // Fails early on a bad unit before the number is evaluated.
        if (!liveUnit(arguments.at(0), name))
            return false;
        double value = 0.0;
        if (!numberAt(1, value))
            return false;
        // The number may have removed the object: look it up again.
        WorldObject *object = liveUnit(arguments.at(0), name);
        if (!object)
            return false;
        // Only objects flagged ObjBody are cast; the others, and any cast that yields null, cannot
        // take velocity or mass.
        Body *body = (object->flags & ObjBody) ? dynamic_cast<Body *>(object) : nullptr;
        switch (number) {
        case BiSetUnitRange: {
            // The footprint: changing it on the grid would leave cells behind.
            if (object->placed)
                return fail(QStringLiteral("SetUnitRange: the unit is placed already"));
            const int32_t range = scriptToInt(value);
            if (range < 0 || range > MaxFootprint)
                return fail(QStringLiteral("SetUnitRange: the range must be 0 to %1").arg(MaxFootprint));
            object->footprint = range;
            return true;
        }
        case BiSetUnitVelocity:
        case BiSetUnitMass:
            if (!body)
                return fail(QStringLiteral("%1: %2 does not move").arg(name, arguments.at(0)));
            if (number == BiSetUnitVelocity)
                body->setVelocity(toFloat(value));
            else
                body->setMass(toFloat(value));
            return true;
        // For example 90 degrees becomes about 1.5708 radians.
        case BiSetUnitAngle:
            // Degrees in, radians into the heading like every other heading.
            object->heading = toFloat(value * (PiDouble / 180.0));
            return true;
        case BiSetUnitExp:
            object->experienceValue = toFloat(value);
            return true;
        // Health and damage are scaled by players and difficulty. With 3 players and difficulty 2,
        // health scales by 1.2 x 1.6 = 1.92, so 100 becomes 192; damage scales by 1.2 x 2.0 = 2.4,
        // so 100 becomes 240.
        default: {
            if (!m_game)
                return notAvailable(name);
            const double players = m_game->playerCount();
            const double difficulty = m_game->difficulty();
            const double scale = (1.0 + 0.1 * (players - 1.0))
                * (1.0 + (number == BiSetUnitHealth ? 0.3 : 0.5) * difficulty);
            if (number == BiSetUnitHealth)
                object->health = toFloat(value * scale);
            else
                object->meleeDamage = toFloat(value * scale);
            return true;
        }
        }
    }

    case BiSetUnitColor: {
        // Unit, red, green, blue and an optional alpha; without it the alpha stays 1.
        if (!countIs(count == 4 || count == 5))
            return false;
        if (!liveUnit(arguments.at(0), name))
            return false;
        double c[4] = {0.0, 0.0, 0.0, 1.0};
        // Argument i fills c[i - 1]: arguments 1 to 3 are the colour, 4 the alpha.
        for (int32_t i = 1; i < count; ++i) {
            if (!numberAt(i, c[i - 1]))
                return false;
        }
        // The numbers may have removed the object: look it up again.
        WorldObject *object = liveUnit(arguments.at(0), name);
        if (!object)
            return false;
        object->color = GColor(toFloat(c[0]), toFloat(c[1]), toFloat(c[2]), toFloat(c[3]));
        return true;
    }

    // The carrier is an expression giving an id. The item is a unit variable, an item kind word
    // that makes a new item, or an expression giving an item id.
    case BiAddItem: {
        if (!countIs(count == 2))
            return false;
        int32_t carrierId = 0;
        if (!intAt(0, carrierId))
            return false;
        const WorldObject *given = objectById(carrierId);
        if (!given || given->isDying())
            return fail(QStringLiteral("AddItem: no carrier %1").arg(carrierId));
        if (!g_carriedGroups)
            return notAvailable(name);
        const QString &item = arguments.at(1);
        int32_t itemId = 0;
        bool made = false;
        const ScriptValue *variable = findVariable(item);
        if (variable && variable->type == ScriptType::Unit) {
            itemId = variable->id;
        } else if (!variable && script::objectKind(item) != 0) {
            if (!isItemKind(script::objectKind(item)))
                return fail(QStringLiteral("AddItem: %1 is no item").arg(item));
            Number number;
            // Made with no values through the same path as Create, under this built-in's name.
            if (!createObject(QStringList{item}, 0, number, name))
                return false;
            itemId = scriptToInt(number.value);
            // Id 0 means nothing was made; the call still succeeds with result 1.
            if (itemId == 0)
                return true; // nothing could be made
            made = true;
        } else if (!intAt(1, itemId)) {
            return false;
        }
        // The item's expression may have removed the carrier.
        WorldObject *carrier = objectById(carrierId);
        if (!carrier || carrier->isDying())
            return fail(QStringLiteral("AddItem: no carrier %1").arg(carrierId));
        WorldObject *object = objectById(itemId);
        // The item must be live, flagged as an item, and not the carrier itself.
        if (!object || object->isDying() || !(object->flags & ObjItem) || object == carrier)
            return fail(QStringLiteral("AddItem: %1 is no item").arg(item));
        // An item made here that nobody can carry would stay loose in the table.
        if (made)
            carryItem(carrier, object);
        else
            carrier->addCarried(object);
        return true;
    }

    case BiCanPlaceGround:
    case BiCanPlaceFly: {
        int32_t x = 0, y = 0, size = 0;
        if (!countIs(count == 3) || !intAt(0, x) || !intAt(1, y) || !intAt(2, size))
            return false;
        if (size < 0)
            return fail(QStringLiteral("%1: the size must not be negative").arg(name));
        result.value = 0.0;
        // Off the map, on an unloaded map or with a size over MaxCellCoordinate the answer is 0 at
        // no cost. Size 2 reads a 5 x 5 square, so 25 cells are paid for.
        if (g_map.loaded() && g_map.insideCell(x, y) && size <= MaxCellCoordinate) {
            // The test reads every cell of the footprint.
            const int64_t side = 2 * int64_t(size) + 1;
            if (!payCells(side * side))
                return false;
            // Cells shift into 16.16 positions; the fourth argument is 0 for ground tests and 1
            // for flying ones.
            const bool free = WorldObject::canPlace(x << 16, y << 16, size,
                                                    number == BiCanPlaceGround ? 0 : 1, 0);
            result.value = free ? 1.0 : 0.0;
        }
        return true;
    }

    case BiPlace: {
        int32_t id = 0, x = 0, y = 0;
        if (!countIs(count == 3) || !intAt(0, id) || !intAt(1, x) || !intAt(2, y))
            return false;
        // Id 0 is accepted and does nothing.
        if (id == 0)
            return true;
        WorldObject *object = objectById(id);
        if (!object || object->isDying())
            return fail(QStringLiteral("Place: no object %1").arg(id));
        // In 64 bits so the sums cannot overflow; the whole footprint must fit on the map, so
        // footprint 2 at x = 1 fails because 1 - 2 < 0.
        const int64_t reach = object->footprint;
        if (!g_map.loaded() || x - reach < 0 || y - reach < 0 || x + reach >= g_map.width
            || y + reach >= g_map.height)
            return fail(QStringLiteral("Place: cell %1, %2 is off the map").arg(x).arg(y));
        // Leaving the old cells and stamping the new ones writes the footprint twice.
        const int64_t side = 2 * reach + 1;
        // With footprint 2 the side is 5, so 2 x 25 = 50 cells are paid for.
        if (!payCells(2 * side * side))
            return false;
        // A region moves its whole rectangle, not only its corner.
        if (object->kind == KindRegion) {
            if (!m_world)
                return notAvailable(name);
            m_world->moveRegion(id, x << 16, y << 16);
            return true;
        }
        // The old cells are cleared first so none are left stamped when the position changes.
        object->removeFromGrid();
        object->setPosition(x << 16, y << 16);
        return true;
    }

    case BiSetShadow: {
        double c[3] = {0.0, 0.0, 0.0};
        if (!countIs(count == 3) || !numberAt(0, c[0]) || !numberAt(1, c[1]) || !numberAt(2, c[2]))
            return false;
        // The shadow's alpha is always 1.
        g_shadowColor = GColor(toFloat(c[0]), toFloat(c[1]), toFloat(c[2]), 1.0f);
        return true;
    }

    case BiMessage: {
        int32_t message = 0, delay = 0;
        // A one-argument message is evaluated but queues nothing; a delayed one is queued only
        // with effects on and while fewer than MaxMessages wait.
        if (!countIs(count == 1 || count == 2) || !intAt(0, message) || (count == 2 && !intAt(1, delay)))
            return false;
        if (g_effectsOn && count == 2 && int32_t(m_messages.size()) < MaxMessages)
            m_messages.push_back(Message{addClamped(g_gameTime, delay), message});
        return true;
    }

    case BiWin: {
        // Each argument in turn becomes the result code; with none the game
        // ends with the code it holds.
        for (int32_t i = 0; i < count; ++i) {
            int32_t code = 0;
            if (!intAt(i, code))
                return false;
            m_resultCode = code;
        }
        // Checked after the arguments so their draws happen even without a game; m_resultCode has
        // already changed by then.
        if (!m_game)
            return notAvailable(name);
        m_game->requestEnd(m_resultCode);
        return true;
    }

    case BiSingleCall: {
        if (!countIs(count == 2))
            return false;
        if (!hasFunction(arguments.at(0)))
            return fail(QStringLiteral("SingleCall: %1 is no function").arg(arguments.at(0)));
        int32_t delay = 0;
        if (!intAt(1, delay))
            return false;
        // The queue is bounded by MaxSingleCalls; the delay is evaluated before this check.
        if (int32_t(m_singleCalls.size()) >= MaxSingleCalls)
            return fail(QStringLiteral("SingleCall: too many calls waiting"));
        // Keyed by a rising sequence number, so the same function queued twice for the same time
        // keeps two entries; the due time saturates through addClamped.
        m_singleCalls.emplace(m_nextSequence++, SingleCall{addClamped(g_gameTime, delay), arguments.at(0)});
        return true;
    }

    case BiStartTimer:
    case BiStopTimer: {
        // StartTimer takes the timer and a period, StopTimer only the timer.
        if (!countIs(count == (number == BiStartTimer ? 2 : 1)))
            return false;
        ScriptValue *timer = findVariable(arguments.at(0));
        if (!timer || timer->type != ScriptType::Timer)
            return fail(QStringLiteral("%1: %2 is no timer").arg(name, arguments.at(0)));
        if (number == BiStopTimer) {
            // Stopping keeps the period and due time; the next StartTimer sets both anew.
            timer->running = false;
            return true;
        }
        int32_t period = 0;
        if (!intAt(1, period))
            return false;
        if (period <= 0)
            return fail(QStringLiteral("StartTimer: the period must be above 0"));
        // The argument may not have changed the scopes, but look again.
        timer = findVariable(arguments.at(0));
        if (!timer || timer->type != ScriptType::Timer)
            return fail(QStringLiteral("%1: %2 is no timer").arg(name, arguments.at(0)));
        timer->running = true;
        timer->period = period;
        // Started at game time 5000 with period 1000, the timer is due at 6000.
        timer->due = addClamped(g_gameTime, period);
        return true;
    }

    default:
        break;
    }
    // Numbers the switch does not handle, and cases that break out of it, end here as an unknown
    // built-in.
    return fail(QStringLiteral("no built-in %1").arg(number));
}
