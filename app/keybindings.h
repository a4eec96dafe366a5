#pragma once
// Key names and key bindings. Every key and mouse button the player can bind
// has a name ("w", "f12", "mouse1", "wheelUp"); a key is bound to one command
// line, and a key bound to a "+" command also runs its "-" command on release.
// A command line is bound to at most one key. The application owns the one
// table; the options window reaches it through the application.
//
// Key codes are the stored key codes (engine/events.h) plus five of our own
// for the mouse buttons and the wheel.

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>

namespace MouseKey {
enum : int {
    Left = 0x10001,   // "mouse1"
    Right = 0x10002,  // "mouse2"
    Middle = 0x10003, // "mouse3"
    WheelUp = 0x10004,
    WheelDown = 0x10005,
};
}

class KeyBindings : public QObject {
    Q_OBJECT
public:
    // Fills the key-name table; no key is bound.
    explicit KeyBindings(QObject *parent = nullptr);
    ~KeyBindings() override;

    // The 60 bindable key names in table order.
    static const QStringList &keyNames();
    // The code of a key name (any case), 0 for none.
    int keyCode(const QString &name) const;
    // The name of a code, empty for none.
    QString keyName(int code) const;

    // The command run when the key goes down / up (empty: none).
    QString pressCommand(int code) const;
    QString releaseCommand(int code) const;
    // The key a command line is bound to (any case), 0 for none.
    int keyOf(const QString &command) const;
    // Press bindings, ordered by key code.
    const std::map<int, QString> &pressBindings() const { return m_press; }

    // Binds a key: the key's old command and the command's old key are
    // unbound first; a "+" command gets its "-" release command.
    void setBinding(int code, const QString &command);
    void unbindKey(int code);
    void unbindAll();
    // The 18 default bindings, on top of what is bound.
    void bindDefaultKeys();

    // The default bindings as (command, key name), in binding order.
    struct Default {
        const char *command;
        const char *key;
    };
    static constexpr int DefaultCount = 18;
    static const Default defaults[DefaultCount];

signals:
    // A command gained or lost its key (empty: every binding changed).
    void bindChanged(const QString &command);

private:
    // Removes the key's press command (and its "-" form) from the reverse table.
    void dropReverse(int code);

    std::map<QString, int> m_codeOfName;    // lower-case name -> code
    std::map<int, QString> m_nameOfCode;
    std::map<int, QString> m_press;
    std::map<int, QString> m_release;
    std::map<QString, int> m_keyOfCommand; // lower-case command -> code
};
