#pragma once
// One variable of a map script: its type and the data of that type.

#include <QString>
#include <cstdint>

class WorldObject;

enum class ScriptType : uint32_t {
    Int = 1,
    Float = 2,
    String = 3,
    Timer = 4,
    Unit = 5,   // a world object id
    Effect = 6, // an effect id
};

class ScriptValue {
public:
    // The value of a declaration without initialiser: numbers 0, the empty
    // text, a stopped timer with period and due time 0, no object.
    explicit ScriptValue(ScriptType type);

    // Int, float, unit and effect variables hold a number.
    bool isNumeric() const;
    // The number read from the variable: int and float as they are, the id of
    // a unit or effect; 0 for strings and timers.
    double number() const;
    // Stores a number: int, unit and effect truncate toward zero (clamped to
    // 32 bits), a float keeps it; strings and timers are left alone.
    void setNumber(double value);

    // The world object whose id the unit holds, or null.
    WorldObject *unitObject() const;

    // --- data, by type ------------------------------------------------------
    ScriptType type;
    int32_t intValue = 0;     // int
    double floatValue = 0.0;  // float
    QString text;             // string
    bool running = false;     // timer
    int32_t period = 0;       // timer, ms
    int32_t due = 0;          // timer, game ms
    int32_t id = 0;           // unit: object id; effect: effect id
};

// A number as a 32-bit integer: truncated toward zero, clamped to the 32-bit
// range, NaN as 0. Never undefined behaviour, whatever the value.
int32_t scriptToInt(double value);
