#pragma once
// The map-script interpreter. A map without a compiled mission runs its
// ".scr" script here: start() loads the text (functions, global variables)
// and calls "onStart"; every game tick runs tick() (due timers and single
// calls); every named world event ("death", "in") reaches handleEvent(),
// which calls the function connected to that object and event.
//
// A failing statement fails its block and every enclosing one up to the
// function call, which reports "error at line: N" (the 0-based line) once
// and sets the abort request. Nothing is torn down from inside the script:
// the controller checks abortRequested() after the current object update
// (as it checks its end request) and stops the game once the stack has
// unwound. After an abort the engine runs nothing until clear().

#include "script/scriptvalue.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class ScriptWorld;
class ScriptGame;

class ScriptEngine {
public:
    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    // The layers above the world (not owned; null removes).
    void setWorld(ScriptWorld *world) { m_world = world; }
    void setGame(ScriptGame *game) { m_game = game; }
    ScriptWorld *world() const { return m_world; }
    ScriptGame *game() const { return m_game; }

    // Clears, takes the text, loads it and calls "onStart". False (after a
    // clear) when the load or "onStart" fails; errorLine() tells where.
    bool start(const QString &text);
    // Drops the script, every scope, the lists, the functions, the
    // connections, the loop stacks, the return flag, the event context and
    // the abort request. Asked for while script code runs, it waits until
    // that code has unwound.
    void clear();
    // Runs the due timers and single calls; false when a call failed (the
    // abort request is set) or an abort was requested before.
    bool tick();
    // A named event of a world object; parameters may be null (absent).
    void handleEvent(int32_t objectId, const QString &event, const int32_t *first,
                     const int32_t *second);
    // Calls a script function; false for a name that is no function (no
    // message) or a failed call (reported, abort requested).
    bool callFunction(const QString &name);
    // Forgets the object's event connections.
    void dropObjectEvents(int32_t objectId);

    // A script failed: the game must stop once the current update is over.
    bool abortRequested() const { return m_abort; }
    // The line (0-based) and text ("error at line: N") of the last failure,
    // -1 and empty when the script has not failed since the last start().
    int32_t errorLine() const { return m_lastErrorLine; }
    QString errorText() const { return m_lastErrorText; }

    // --- inspection -----------------------------------------------------------
    bool loaded() const { return m_loaded; }
    const QStringList &lines() const { return m_lines; }
    bool hasFunction(const QString &name) const { return m_functions.count(name) != 0; }
    // A variable visible now (innermost scope outward), or null.
    const ScriptValue *variable(const QString &name) const;
    int32_t singleCallCount() const { return int32_t(m_singleCalls.size()); }
    int32_t messageCount() const { return int32_t(m_messages.size()); }
    // The function connected to an object's event, empty when none.
    QString objectConnection(int32_t objectId, const QString &event) const;
    int32_t scopeDepth() const { return int32_t(m_scopes.size()); }

    // Limits that keep hostile scripts from overflowing the stack or hanging
    // the game: nested calls, nested blocks and sub-expressions, and the steps
    // the start (global lines and "onStart") and each game tick (its timers,
    // single calls, messages and the events of its updates, together) may
    // run. A step is a line passed or scanned, an expression read (plus one
    // for every 64 characters of a line or expression), an operand, and one
    // for every 64 map cells a built-in reads or writes; a built-in call is
    // four. A tick's 10,000 steps cost at most about 2.5 ms in a release
    // build (the dearest: long chains of operators or parentheses), so a
    // downloaded map cannot slow the peers of a network game much; they are
    // counted, not timed, so every peer stops a script at the same point. In
    // one tick a script may run, for instance, a loop of about 2,000 passes
    // of one short statement, or 700 of a built-in call, or handle a few
    // hundred events; the start may run a hundred times as much.
    static constexpr int32_t MaxCallDepth = 64;
    static constexpr int32_t MaxNesting = 256;
    static constexpr int32_t MaxStartSteps = 1000000;
    static constexpr int32_t MaxTickSteps = 10000;
    // Pending single calls and messages a script may queue.
    static constexpr int32_t MaxSingleCalls = 10000;
    static constexpr int32_t MaxMessages = 1000;

private:
    enum class Flow { Failed, Done, Jumped };
    struct Number {
        double value = 0.0;
        bool effect = false; // an effect id: may be stored, never computed with
    };
    struct Function {
        int32_t line = 0;
        int32_t first = 0;
        int32_t last = -1;
    };
    struct SingleCall {
        int32_t due = 0;
        QString function;
    };
    struct Message {
        int32_t due = 0;
        int32_t number = 0;
    };
    struct EventContext {
        int32_t sender = 0;
        bool hasFirst = false, hasSecond = false;
        int32_t first = 0, second = 0;
    };
    using Scope = std::map<QString, ScriptValue>;
    using Connections = std::map<QString, QString>; // event -> function

    class Nesting;
    class ScopeGuard;
    friend class Nesting;
    friend class ScopeGuard;

    void reset();
    bool load();
    Flow execute(int32_t first, int32_t last);
    Flow runWhile(int32_t line, int32_t pos, int32_t last, int32_t &next);
    Flow runIf(int32_t line, int32_t pos, int32_t last, int32_t &next);
    bool assign(ScriptValue *variable, const QString &name, int32_t line, int32_t pos);
    bool declareVariable(ScriptType type, int32_t line, int32_t pos);
    bool condition(const QString &line, int32_t pos, double &value);
    bool evaluate(const QString &text, Number &out);
    bool evaluateNumber(const QString &text, double &out);
    bool operand(const QString &token, Number &out);
    bool callBuiltin(int32_t number, const QStringList &arguments, Number &result);
    bool findBlock(int32_t start, int32_t last, bool singleLine, int32_t &first, int32_t &blockLast,
                   int32_t &resume);
    ScriptValue *findVariable(const QString &name);
    bool isFreeName(const QString &name) const;
    void pushScope();
    void popScope();
    bool step(int64_t cost = 1);
    bool payCells(int64_t cells);
    bool fail(const QString &detail);
    void report();
    bool runCall(const QString &name);
    void finishEntry();

    // Built-in helpers.
    ScriptValue *unitArgument(const QString &argument, const QString &builtin);
    WorldObject *liveUnit(const QString &argument, const QString &builtin);
    bool createObject(const QStringList &arguments, int32_t first, Number &result, const QString &builtin);
    bool connect(const QStringList &arguments);
    bool notAvailable(const QString &builtin);

    QString m_text;
    const QRegularExpression m_operatorPattern;
    std::deque<Scope> m_scopes; // global scope first, innermost last
    std::map<int64_t, SingleCall> m_singleCalls; // by sequence: list order
    int64_t m_nextSequence = 0;
    std::vector<Message> m_messages;
    QStringList m_lines;
    std::map<QString, Function> m_functions;
    std::map<QString, Connections> m_timerConnections; // timer variable name
    std::map<int32_t, Connections> m_objectConnections; // object id
    int32_t m_line = 0;
    int32_t m_resultCode = 0; // the game's result code: the last Win argument
    bool m_returnFlag = false;
    std::vector<uint8_t> m_breakStack;
    std::vector<uint8_t> m_continueStack;
    EventContext m_context;

    ScriptWorld *m_world = nullptr;
    ScriptGame *m_game = nullptr;
    bool m_loaded = false;
    bool m_abort = false;
    bool m_failing = false;  // a failure is unwinding
    bool m_reported = false; // and has been reported
    bool m_clearPending = false;
    QString m_errorDetail;
    int32_t m_errorLine = -1;
    int32_t m_lastErrorLine = -1;
    QString m_lastErrorText;
    int32_t m_callDepth = 0;
    int32_t m_nesting = 0;
    int32_t m_running = 0; // entries from outside on the stack
    int64_t m_steps = 0;
    int64_t m_stepLimit = MaxTickSteps; // the start's or the tick's
};

// The one engine of the game.
extern ScriptEngine g_scriptEngine;
