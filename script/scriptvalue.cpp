/*
 * Reads and stores a script variable's number according to its type. scriptToInt turns any double
 * into the int32 that int, unit and effect variables hold, and a unit variable's id resolves to
 * its world object.
 */
#include "script/scriptvalue.h"

#include "world/worldobject.h"

#include <cmath>

int32_t scriptToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // The bounds are tested before the cast because converting a double outside the int32 range is
    // undefined; e.g. 3e9 gives INT32_MAX, while -2.7 reaches the cast and gives -2.
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value); // truncates toward zero
}

ScriptValue::ScriptValue(ScriptType t) : type(t) {}

bool ScriptValue::isNumeric() const
{
    return type == ScriptType::Int || type == ScriptType::Float || type == ScriptType::Unit
        || type == ScriptType::Effect;
}

double ScriptValue::number() const
{
    switch (type) {
    case ScriptType::Int:
        return intValue;
    case ScriptType::Float:
        return floatValue;
    case ScriptType::Unit:
    case ScriptType::Effect:
        return id;
    case ScriptType::String:
    case ScriptType::Timer:
        break;
    }
    return 0.0;
}

void ScriptValue::setNumber(double value)
{
    switch (type) {
    case ScriptType::Int:
        intValue = scriptToInt(value);
        break;
    case ScriptType::Float:
        floatValue = value;
        break;
    case ScriptType::Unit:
    case ScriptType::Effect:
        id = scriptToInt(value);
        break;
    case ScriptType::String:
    case ScriptType::Timer:
        break;
    }
}

WorldObject *ScriptValue::unitObject() const
{
    // Only a unit variable is looked up; an effect variable gives null even though it holds an id
    // too.
    return type == ScriptType::Unit ? objectById(id) : nullptr;
}
