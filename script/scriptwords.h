#pragma once
// The map-script language: cutting the text into lines and tokens, and the
// reserved words (keywords and operators, types, built-in functions, object
// kinds, effect kinds and group words). The tables are built once and never
// change.

#include "script/scriptvalue.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Keyword and operator numbers (1, 2 and 6 to 9 are not used).
enum ScriptKeyword : int32_t {
    KwSlot = 0,
    KwAssign = 3,   // "="
    KwComma = 4,    // ","
    KwDot = 5,      // "."
    KwOpen = 10,    // "{"
    KwClose = 11,   // "}"
    KwMul = 12,     // "*"
    KwDiv = 13,     // "/"
    KwAdd = 14,     // "+"
    KwSub = 15,     // "-"
    KwNot = 16,     // "!"
    KwEqual = 17,   // "=="
    KwNotEqual = 18, // "!="
    KwGreater = 19, // ">"
    KwLess = 20,    // "<"
    KwGreaterEqual = 21, // ">="
    KwLessEqual = 22, // "<="
    KwIncrement = 23, // "++"
    KwDecrement = 24, // "--"
    KwAnd = 25,     // "&&"
    KwOr = 26,      // "||"
    KwReturn = 27,
    KwBreak = 28,
    KwContinue = 29,
    KwWhile = 30,
    KwIf = 31,
    KwElif = 32,
    KwElse = 33,
    KwEndif = 34,
    KwMantis = 35, // reserved, no statement
};

// Built-in function numbers.
enum ScriptBuiltin : int32_t {
    BiSender = 0,
    BiParam,
    BiCreate,
    BiRemove,
    BiConnect,
    BiRand,
    BiMapWidth,
    BiMapHeight,
    BiDif,
    BiPlayers,
    BiTrooper,
    BiRegionFunc,
    BiRegionEnable,
    BiWallFunc,
    BiWallOpen,
    BiSpawnAddUnit,
    BiSpawnAddRange,
    BiSetUnitRange,
    BiSetUnitVelocity,
    BiSetUnitAngle,
    BiSetUnitHealth,
    BiSetUnitMass,
    BiSetUnitExp,
    BiSetUnitDamage,
    BiSetUnitColor,
    BiAddItem,
    BiCanPlaceGround,
    BiCanPlaceFly,
    BiPlace,
    BiSetShadow,
    BiMessage,
    BiWin,
    BiSingleCall,
    BiStartTimer,
    BiStopTimer,
    BuiltinCount // 35
};

// Effect types that scripts can make.
enum ScriptEffectKind : int32_t {
    EffectSmoke = 16,
    EffectSplinter = 19,
    EffectLightingDoor = 21,
    EffectLightingSwitch = 22,
    EffectBrokenSparks = 23,
    EffectCrater = 24,
};

namespace script {

// Reserved-word look-ups; each answers -1 (0 for types and kinds) for a word
// that is not in its table.
int32_t keyword(const QString &word);
ScriptType typeOf(const QString &word, bool *found);
int32_t builtin(const QString &word);
int32_t objectKind(const QString &word); // 0: none
int32_t effectKind(const QString &word); // 0: none
int32_t groupWord(const QString &word);  // "troopers" 1, "monsters" 2, "all" 0; -1 none
QString builtinName(int32_t number);

// A script name begins with a letter and is neither a keyword nor a type word.
bool isNameWord(const QString &word);

// The lines of a script: cut at each line feed (text after the last one is
// not part of the script), white space simplified, comments ("//" to the end)
// cut off.
QStringList cutLines(const QString &text);

// Reads the next token of a line from pos and moves pos past it. An empty
// token ends the line's tokens (the end, a comment, or a character that
// begins no token, which leaves pos where it is).
QString nextToken(const QString &line, int &pos);

// The first "(" at or after from and the ")" that matches it; false when
// there is none or it is not closed.
bool matchParen(const QString &text, int from, int &open, int &close);

// The arguments of a call: the text split at the commas outside inner
// parentheses, each stripped of surrounding blanks. Blank text has none.
QStringList splitArguments(const QString &text);

} // namespace script
