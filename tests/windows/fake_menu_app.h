/*
 * Implements the menu-application interface for window tests with in-memory state: a fixed table
 * maps key names to codes both ways, and console lines passed to execCommand are logged and, for
 * bind, unbind and unbindAll, applied to two mirrored maps. setBinding and unbindKey keep each key
 * on at most one command and each command on at most one key, and emit bindChanged for every
 * command whose key changed. The settings are plain fields behind their setters, and only the
 * master volume setter emits volumeChanged. Constructing one points g_menuApp at it.
 */
#pragma once
// A stand-in for the game's application in window tests: the key-name table
// and bindings as "bind", "unbind" and "unbindAll" keep them, the settings
// the menus change, and the two signals the options panel follows.

#include "engine/events.h"
#include "windows/menuapp.h"

#include <QMap>
#include <QObject>
#include <QStringList>

class FakeMenuApp : public QObject, public MenuApp {
    Q_OBJECT
public:
    FakeMenuApp()
    {
        const QStringList mouse = {"mouse1", "mouse2", "mouse3", "wheelUp", "wheelDown"};
        for (int i = 0; i < mouse.size(); ++i)
            addKey(mouse[i], 0x10001 + i);
        addKey("escape", 0x1000);
        addKey("tab", 0x1001);
        for (int i = 1; i <= 12; ++i)
            addKey(QStringLiteral("f%1").arg(i), 0x1030 + i - 1);
        for (int i = 0; i <= 9; ++i)
            addKey(QString::number(i), 0x30 + i);
        for (char c = 'a'; c <= 'z'; ++c)
            addKey(QString(QLatin1Char(c)), c - 'a' + 0x41);
        addKey("space", 0x20);
        addKey("left", 0x1012);
        addKey("right", 0x1014);
        addKey("up", 0x1013);
        addKey("down", 0x1015);
        g_menuApp = this;
    }

    // An unknown code gives an empty name; keyCode lowercases its argument, so lookups ignore
    // case, and an unknown name gives 0.
    QString keyName(int code) const override { return names.value(code); }
    int keyCode(const QString &name) const override { return codes.value(name.toLower()); }
    int boundKey(const QString &command) const override { return reverse.value(command); }
    void execCommand(const QString &line) override
    {
        // Every line is logged before it is parsed, including empty and unrecognised ones, so
        // tests can check what the menus sent.
        lines << line;
        // Empty parts are dropped, so runs of spaces collapse: "bind w  +move  on" binds w to
        // "+move on", rejoined from the third word with single spaces.
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        // A bind with fewer than three words or an unbind with other than two is only logged.
        if (words[0] == QLatin1String("bind") && words.size() >= 3)
            setBinding(keyCode(words[1]), QStringList(words.mid(2)).join(QLatin1Char(' ')));
        else if (words[0] == QLatin1String("unbind") && words.size() == 2)
            unbindKey(keyCode(words[1]));
        else if (words[0] == QLatin1String("unbindAll")) {
            press.clear();
            reverse.clear();
            emit bindChanged(QString());
        }
    }
    void bindDefaultKeys() override
    {
        // Each pair is command then key name; bindings not in this table are left as they are.
        const char *const defaults[][2] = {
            {"quit", "f10"},        {"screenshot", "f12"},  {"+moveForward", "w"}, {"+moveBack", "s"},
            {"+moveLeft", "a"},     {"+moveRight", "d"},    {"+attack", "mouse1"}, {"grenade", "mouse2"},
            {"flash", "f"},         {"pause", "space"},     {"special", "q"},      {"adrenalin", "e"},
            {"prevWeapon", "wheelDown"}, {"nextWeapon", "wheelUp"}, {"weapon 1", "1"}, {"weapon 2", "2"},
            {"weapon 3", "3"},      {"weapon 4", "4"}};
        for (const auto &d : defaults)
            setBinding(keyCode(QLatin1String(d[1])), QLatin1String(d[0]));
    }
    int playMovie() const override { return movie; }
    void setPlayMovie(int mode) override { movie = mode; }
    bool customMusic() const override { return custom; }
    void setCustomMusic(bool on) override { custom = on; }
    bool customMusicRandom() const override { return customRandom; }
    void setCustomMusicRandom(bool on) override { customRandom = on; }
    float musicVolume() const override { return music; }
    void setMusicVolume(float v) override { music = v; }
    float masterVolume() const override { return master; }
    void setMasterVolume(float v) override
    {
        master = v;
        emit volumeChanged();
    }
    QObject *menuAppObject() override { return this; }

    void setBinding(int code, const QString &command)
    {
        // Code 0 is what keyCode returns for an unknown name, so binding an unknown key does
        // nothing.
        if (!code)
            return;
        // Example: binding w to "+moveForward" while w holds "jump" and up holds "+moveForward"
        // drops "jump" from reverse, unbinds up (emitting "+moveForward"), then sets both maps and
        // emits "jump" and "+moveForward". Rebinding a key to its own command emits that command
        // twice.
        if (press.contains(code))
            reverse.remove(press.value(code));
        if (reverse.contains(command))
            unbindKey(reverse.value(command));
        const QString old = press.value(code);
        press[code] = command;
        reverse[command] = code;
        if (!old.isEmpty())
            emit bindChanged(old);
        emit bindChanged(command);
    }
    void unbindKey(int code)
    {
        if (!press.contains(code))
            return;
        const QString old = press.take(code);
        reverse.remove(old);
        emit bindChanged(old);
    }

    QMap<int, QString> names;
    QMap<QString, int> codes;
    // press maps key code to command and reverse maps command to key code; setBinding and
    // unbindKey keep them exact inverses.
    QMap<int, QString> press;
    QMap<QString, int> reverse;
    QStringList lines;
    int movie = 1;
    bool custom = false, customRandom = true;
    float music = 0.5f, master = 1.0f;

signals:
    void bindChanged(const QString &command);
    void volumeChanged();

private:
    void addKey(const QString &name, int code)
    {
        names[code] = name;
        codes[name.toLower()] = code;
    }
};
