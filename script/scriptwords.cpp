/*
 * Holds the script language's fixed word tables and the text helpers the interpreter parses with.
 * The tables are built once, on first use, and each lookup answers from them with a marker for an
 * unknown word: -1 for keywords, built-ins and groups, 0 for object and effect kinds. cutLines
 * splits the text into cleaned lines, nextToken walks one line token by token, and matchParen and
 * splitArguments cut a call's arguments out of an expression.
 */
#include "script/scriptwords.h"

#include <QHash>

namespace {

// builtinNames keeps the built-ins in number order, so builtinName can index it directly.
struct WordTables {
    QHash<QString, int32_t> keywords;
    QHash<QString, int32_t> types;
    QHash<QString, int32_t> builtins;
    QHash<QString, int32_t> objectKinds;
    QHash<QString, int32_t> effectKinds;
    QStringList builtinNames;

    WordTables()
    {
        // Operators share this table with the word keywords, so keyword() answers for a token of
        // either kind; "Mantis" is a keyword here and also an object kind below.
        const struct {
            const char *word;
            int32_t number;
        } keywordList[] = {
            {"slot", KwSlot},       {"=", KwAssign},          {",", KwComma},
            {".", KwDot},           {"{", KwOpen},            {"}", KwClose},
            {"*", KwMul},           {"/", KwDiv},             {"+", KwAdd},
            {"-", KwSub},           {"!", KwNot},             {"==", KwEqual},
            {"!=", KwNotEqual},     {">", KwGreater},         {"<", KwLess},
            {">=", KwGreaterEqual}, {"<=", KwLessEqual},      {"++", KwIncrement},
            {"--", KwDecrement},    {"&&", KwAnd},            {"||", KwOr},
            {"return", KwReturn},   {"break", KwBreak},       {"continue", KwContinue},
            {"while", KwWhile},     {"if", KwIf},             {"elif", KwElif},
            {"else", KwElse},       {"endif", KwEndif},       {"Mantis", KwMantis},
        };
        for (const auto &k : keywordList)
            keywords.insert(QLatin1String(k.word), k.number);

        // The map stores the enum's value as an int, and typeOf casts it back.
        types.insert(QStringLiteral("int"), int32_t(ScriptType::Int));
        types.insert(QStringLiteral("float"), int32_t(ScriptType::Float));
        types.insert(QStringLiteral("string"), int32_t(ScriptType::String));
        types.insert(QStringLiteral("timer"), int32_t(ScriptType::Timer));
        types.insert(QStringLiteral("unit"), int32_t(ScriptType::Unit));
        types.insert(QStringLiteral("effect"), int32_t(ScriptType::Effect));

        // A built-in's number is its index in this list, 0 up to BuiltinCount - 1; a list with
        // more names than BuiltinCount does not compile.
        const char *const builtinList[BuiltinCount] = {
            "Sender",        "Param",           "Create",          "Remove",
            "Connect",       "Rand",            "MapWidth",        "MapHeight",
            "Dif",           "Players",         "Trooper",         "RegionFunc",
            "RegionEnable",  "WallFunc",        "WallOpen",        "SpawnAddUnit",
            "SpawnAddRange", "SetUnitRange",    "SetUnitVelocity", "SetUnitAngle",
            "SetUnitHealth", "SetUnitMass",     "SetUnitExp",      "SetUnitDamage",
            "SetUnitColor",  "AddItem",         "CanPlaceGround",  "CanPlaceFly",
            "Place",         "SetShadow",       "Message",         "Win",
            "SingleCall",    "StartTimer",      "StopTimer",
        };
        for (int32_t i = 0; i < BuiltinCount; ++i) {
            builtins.insert(QLatin1String(builtinList[i]), i);
            builtinNames << QLatin1String(builtinList[i]);
        }

        // The numbers are not contiguous, and objectKind returns 0 for a word missing here, so no
        // entry may use 0.
        const struct {
            const char *word;
            int32_t kind;
        } kindList[] = {
            {"Alien", 2},         {"Zombie", 3},          {"Spider", 4},
            {"Mantis", 5},        {"Lightworm", 6},       {"Medusa", 7},
            {"Scorp", 8},         {"Bug", 10},            {"Brain", 11},
            {"Gecko", 12},        {"Ptero", 13},          {"Bat", 14},
            {"Spawner", 15},      {"Ak", 38},             {"RocketLauncher", 39},
            {"PlasmaShotgun", 49}, {"Flamethrower", 42},  {"Gauss", 45},
            {"Weapon", 55},       {"Box", 36},            {"Region", 64},
            {"Bullets", 56},      {"Grenades", 57},       {"Aid", 58},
            {"Stimpack", 59},     {"Invisibility", 60},   {"Detector", 61},
            {"Shield", 62},       {"Slowmo", 63},         {"BarrelFire", 33},
            {"BarrelPoison", 34}, {"BarrelFreeze", 35},
        };
        for (const auto &k : kindList)
            objectKinds.insert(QLatin1String(k.word), k.kind);

        effectKinds.insert(QStringLiteral("Smoke"), EffectSmoke);
        effectKinds.insert(QStringLiteral("LightingDoor"), EffectLightingDoor);
        effectKinds.insert(QStringLiteral("LightingSwitch"), EffectLightingSwitch);
        effectKinds.insert(QStringLiteral("BrokenSparks"), EffectBrokenSparks);
        effectKinds.insert(QStringLiteral("Crater"), EffectCrater);
        effectKinds.insert(QStringLiteral("Splinter"), EffectSplinter);
    }
};

// A function-local static, so the tables are built on the first lookup and shared by every later
// one.
const WordTables &tables()
{
    static const WordTables t;
    return t;
}

// Accepts only ASCII 0-9, unlike QChar::isDigit, which also takes digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

namespace script {

int32_t keyword(const QString &word)
{
    return tables().keywords.value(word, -1);
}

// Returns Int for an unknown word as well, so callers must test found, which must not be null.
ScriptType typeOf(const QString &word, bool *found)
{
    const auto it = tables().types.constFind(word);
    *found = it != tables().types.constEnd();
    return *found ? ScriptType(*it) : ScriptType::Int;
}

int32_t builtin(const QString &word)
{
    return tables().builtins.value(word, -1);
}

int32_t objectKind(const QString &word)
{
    return tables().objectKinds.value(word, 0);
}

int32_t effectKind(const QString &word)
{
    return tables().effectKinds.value(word, 0);
}

// "all" maps to 0, so an unknown word is marked with -1 instead.
int32_t groupWord(const QString &word)
{
    if (word == QLatin1String("troopers"))
        return 1;
    if (word == QLatin1String("monsters"))
        return 2;
    if (word == QLatin1String("all"))
        return 0;
    return -1;
}

QString builtinName(int32_t number)
{
    return number >= 0 && number < BuiltinCount ? tables().builtinNames.at(number) : QString();
}

// A name starts with a letter and is neither a type nor a keyword: "count2" passes, "while",
// "float" and "2x" do not. Built-in names also pass.
bool isNameWord(const QString &word)
{
    if (word.isEmpty() || !word.at(0).isLetter())
        return false;
    bool isType = false;
    typeOf(word, &isType);
    return !isType && keyword(word) < 0;
}

QStringList cutLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    for (;;) {
        const int lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0)
            break; // text after the last line feed is not part of the script
        // simplified() trims the line and collapses each whitespace run, carriage returns
        // included, into one space, so "  a  =  1\r" becomes "a = 1".
        QString line = text.mid(start, lf - start).simplified();
        const int comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0)
            line.truncate(comment);
        // Blank and comment-only lines are kept too, so an index into the list is the 0-based line
        // number that errors report.
        lines << line;
        start = lf + 1;
    }
    return lines;
}

// Returns the token at or after pos and moves pos past it; an empty result means no further token:
// end of line, a comment or an unknown character.
QString nextToken(const QString &line, int &pos)
{
    const int n = line.size();
    while (pos < n && line.at(pos).isSpace())
        ++pos;
    if (pos >= n)
        return QString();
    const QChar c = line.at(pos);
    const QChar d = pos + 1 < n ? line.at(pos + 1) : QChar();

    // "!=" is the not-equal operator; any other "!" begins a word, so that
    // "!done" stays one token.
    if (c == QLatin1Char('!') && d == QLatin1Char('=')) {
        pos += 2;
        return QStringLiteral("!=");
    }
    // A word is letters and then letters or digits, so "x_y" yields "x" and then an empty token at
    // the underscore.
    if (c.isLetter() || c == QLatin1Char('!')) {
        const int start = pos++;
        while (pos < n && (line.at(pos).isLetter() || isDigit(line.at(pos))))
            ++pos;
        return line.mid(start, pos - start);
    }
    // Digits and dots are taken together, so "1.2.3" is one token; whether it is a valid number is
    // left to the caller.
    if (isDigit(c)) {
        const int start = pos++;
        while (pos < n && (isDigit(line.at(pos)) || line.at(pos) == QLatin1Char('.')))
            ++pos;
        return line.mid(start, pos - start);
    }
    // This is checked before the one-character operators so that "//" is not read as two
    // divisions.
    if (c == QLatin1Char('/') && d == QLatin1Char('/')) {
        pos = n; // a comment ends the line
        return QString();
    }
    // Two-character operators are tried before single characters, so "<=" is one token rather than
    // "<" followed by "=".
    static const char *const twoChar[] = {"++", "--", "==", "!=", ">=", "<=", "&&", "||"};
    for (const char *op : twoChar) {
        if (c == QLatin1Char(op[0]) && d == QLatin1Char(op[1])) {
            pos += 2;
            return QString(QLatin1String(op));
        }
    }
    static const QString oneChar = QStringLiteral("!\"()*+,-./<=>[]{}");
    if (oneChar.contains(c)) {
        ++pos;
        return QString(c);
    }
    return QString(); // a character that begins no token: the line's tokens end here
}

// Finds the first '(' at or after from and the ')' that closes it, counting depth; in "f(a(b),c)"
// from 0 this gives open 1 and close 8. Returns false, with close untouched, when there is no '('
// or it is never closed.
bool matchParen(const QString &text, int from, int &open, int &close)
{
    open = text.indexOf(QLatin1Char('('), from);
    if (open < 0)
        return false;
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (--depth == 0) {
                close = i;
                return true;
            }
        }
    }
    return false;
}

// Splits at commas outside parentheses and trims each piece: "f(a,b), c" gives "f(a,b)" and "c",
// and "a,,b" gives three arguments with an empty middle one.
QStringList splitArguments(const QString &text)
{
    QStringList arguments;
    // Blank text yields no arguments rather than one empty argument.
    if (text.trimmed().isEmpty())
        return arguments;
    int depth = 0;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            arguments << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // The piece after the last comma is always added, so a trailing comma yields an empty last
    // argument.
    arguments << text.mid(start).trimmed();
    return arguments;
}

} // namespace script
