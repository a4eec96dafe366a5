/*
 * Builds a two-way table between key names and codes from namedKeys, and keeps bindings in three
 * maps: press and release commands by key code, and lower-cased command to key. setBinding and
 * unbindKey keep them in step: each first clears the key's reverse entries through dropReverse,
 * then changes the press and release maps. setBinding also unbinds any other key holding the same
 * command. Every change is announced through bindChanged with the command that gained or lost a
 * key.
 */
#include "app/keybindings.h"

#include "engine/events.h"

namespace {

struct NamedKey {
    const char *name;
    int code;
};

// keyNames returns the names in this order. Letter keys are named in lower case but carry
// upper-case codes, and F2 to F12 are counted up from F1.
const NamedKey namedKeys[] = {
    {"mouse1", MouseKey::Left}, {"mouse2", MouseKey::Right}, {"mouse3", MouseKey::Middle},
    {"wheelUp", MouseKey::WheelUp}, {"wheelDown", MouseKey::WheelDown},
    {"escape", GKey::Escape}, {"tab", GKey::Tab},
    {"f1", GKey::F1}, {"f2", GKey::F1 + 1}, {"f3", GKey::F1 + 2}, {"f4", GKey::F1 + 3},
    {"f5", GKey::F1 + 4}, {"f6", GKey::F1 + 5}, {"f7", GKey::F1 + 6}, {"f8", GKey::F1 + 7},
    {"f9", GKey::F1 + 8}, {"f10", GKey::F1 + 9}, {"f11", GKey::F1 + 10}, {"f12", GKey::F1 + 11},
    {"1", '1'}, {"2", '2'}, {"3", '3'}, {"4", '4'}, {"5", '5'},
    {"6", '6'}, {"7", '7'}, {"8", '8'}, {"9", '9'}, {"0", '0'},
    {"a", 'A'}, {"b", 'B'}, {"c", 'C'}, {"d", 'D'}, {"e", 'E'}, {"f", 'F'}, {"g", 'G'},
    {"h", 'H'}, {"i", 'I'}, {"j", 'J'}, {"k", 'K'}, {"l", 'L'}, {"m", 'M'}, {"n", 'N'},
    {"o", 'O'}, {"p", 'P'}, {"q", 'Q'}, {"r", 'R'}, {"s", 'S'}, {"t", 'T'}, {"u", 'U'},
    {"v", 'V'}, {"w", 'W'}, {"x", 'X'}, {"y", 'Y'}, {"z", 'Z'},
    {"space", ' '},
    {"left", GKey::Left}, {"right", GKey::Right}, {"up", GKey::Up}, {"down", GKey::Down},
};

// Only called on "+" commands: "+attack" gives "-attack".
QString releaseOf(const QString &command)
{
    return QLatin1Char('-') + command.mid(1);
}

bool isPlusCommand(const QString &command)
{
    return command.startsWith(QLatin1Char('+'));
}

} // namespace

const KeyBindings::Default KeyBindings::defaults[KeyBindings::DefaultCount] = {
    {"quit", "f10"},          {"screenshot", "f12"},    {"+moveForward", "w"},
    {"+moveBack", "s"},       {"+moveLeft", "a"},       {"+moveRight", "d"},
    {"+attack", "mouse1"},    {"grenade", "mouse2"},    {"flash", "f"},
    {"pause", "space"},       {"special", "q"},         {"adrenalin", "e"},
    {"prevWeapon", "wheelDown"}, {"nextWeapon", "wheelUp"}, {"weapon 1", "1"},
    {"weapon 2", "2"},        {"weapon 3", "3"},        {"weapon 4", "4"},
};

KeyBindings::KeyBindings(QObject *parent) : QObject(parent)
{
    for (const NamedKey &k : namedKeys) {
        const QString name = QString::fromLatin1(k.name);
        // Names are stored lower-cased so keyCode matches any case, while m_nameOfCode keeps the
        // table's spelling, such as "wheelUp".
        m_codeOfName[name.toLower()] = k.code;
        m_nameOfCode[k.code] = name;
    }
}

KeyBindings::~KeyBindings() = default;

const QStringList &KeyBindings::keyNames()
{
    // Built once, on the first call.
    static const QStringList names = [] {
        QStringList list;
        for (const NamedKey &k : namedKeys)
            list << QString::fromLatin1(k.name);
        return list;
    }();
    return names;
}

int KeyBindings::keyCode(const QString &name) const
{
    const auto it = m_codeOfName.find(name.toLower());
    return it == m_codeOfName.end() ? 0 : it->second;
}

QString KeyBindings::keyName(int code) const
{
    const auto it = m_nameOfCode.find(code);
    return it == m_nameOfCode.end() ? QString() : it->second;
}

QString KeyBindings::pressCommand(int code) const
{
    const auto it = m_press.find(code);
    return it == m_press.end() ? QString() : it->second;
}

QString KeyBindings::releaseCommand(int code) const
{
    const auto it = m_release.find(code);
    return it == m_release.end() ? QString() : it->second;
}

int KeyBindings::keyOf(const QString &command) const
{
    const auto it = m_keyOfCommand.find(command.toLower());
    return it == m_keyOfCommand.end() ? 0 : it->second;
}

void KeyBindings::dropReverse(int code)
{
    const auto it = m_press.find(code);
    if (it == m_press.end())
        return;
    // The press command's "-" form is removed too, since setBinding gave it the same key.
    m_keyOfCommand.erase(it->second.toLower());
    if (isPlusCommand(it->second))
        m_keyOfCommand.erase(releaseOf(it->second).toLower());
}

void KeyBindings::setBinding(int code, const QString &command)
{
    const QString old = pressCommand(code);
    dropReverse(code);
    // This runs after dropReverse, so rebinding a key to the command it already has finds no other
    // key. Because "-" forms are in the reverse table, binding "-moveForward" elsewhere unbinds
    // the key holding "+moveForward".
    if (const int other = keyOf(command))
        unbindKey(other);
    m_press[code] = command;
    m_keyOfCommand[command.toLower()] = code;
    if (isPlusCommand(command)) {
        m_release[code] = releaseOf(command);
        m_keyOfCommand[releaseOf(command).toLower()] = code;
    } else {
        // A key that ran "-moveForward" on release must not keep doing so
        // once it is bound to a plain command: it would stop a walk held on
        // another key.
        m_release.erase(code);
    }
    // The old command is reported first, then the new one.
    if (!old.isEmpty())
        emit bindChanged(old);
    emit bindChanged(command);
}

void KeyBindings::unbindKey(int code)
{
    const QString old = pressCommand(code);
    dropReverse(code);
    m_press.erase(code);
    m_release.erase(code);
    if (!old.isEmpty())
        emit bindChanged(old);
}

void KeyBindings::unbindAll()
{
    m_press.clear();
    m_release.clear();
    m_keyOfCommand.clear();
    // An empty command tells listeners that every binding changed.
    emit bindChanged(QString());
}

void KeyBindings::bindDefaultKeys()
{
    // Every default key name is in namedKeys, so keyCode finds each. A default command already on
    // another key moves to its default key.
    for (const Default &d : defaults)
        setBinding(keyCode(QString::fromLatin1(d.key)), QString::fromLatin1(d.command));
}
