/*
 * Runs a small line-based script language: start cuts the text into lines, load records each
 * "slot" function's braced block and declares top-level variables into the global scope, then
 * calls onStart if it exists. After that, tick fires due timers, then due single calls, then drops
 * due messages, and handleEvent runs the function connected to an object's event with that event's
 * parameters in m_context. execute walks a block line by line and dispatches declarations,
 * assignments, keywords, built-ins and function calls; evaluate splits an expression at operators
 * and folds it in three precedence passes. All of this shares one step budget (m_steps against
 * m_stepLimit) and one failure state: fail records the first error, and report prints it and sets
 * m_abort, which makes every later step refuse so the stack unwinds. m_running counts entries on
 * the stack, so start refuses and clear defers while script code runs.
 */
#include "script/scriptengine.h"

#include "engine/console.h"
#include "script/scriptwords.h"
#include "script/scriptworld.h"
#include "world/clocks.h"
#include "world/worldobject.h"

#include <cmath>

// Global instance; constructing it compiles the operator pattern before any script runs.
ScriptEngine g_scriptEngine;

namespace {

// Only ASCII 0–9, unlike QChar::isDigit, which also accepts digits of other scripts; a token
// beginning with such a digit is looked up as a name instead.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Characters of script text one step pays for: the work on a line or an
// expression grows with its length, and so must its cost.
constexpr int32_t CharsPerStep = 64;

// Map cells one step pays for: a footprint a built-in scans or stamps costs
// with its area, which a small number in the script can make large.
constexpr int64_t CellsPerStep = 64;

// One step per line or expression plus one per 64 characters: an empty or 63-character text costs
// 1, 64 characters cost 2, 130 cost 3.
int64_t textCost(const QString &text)
{
    return 1 + text.size() / CharsPerStep;
}

// The text with every lone surrogate replaced. The operator search does not
// have the pattern engine check the whole text on every match (that would
// make an expression's evaluation grow with the square of its length), which
// is sound only on valid UTF-16. A lone surrogate begins no token either way.
QString validUtf16(const QString &text)
{
    // Works in place so the length never changes and positions found in the result match the
    // input. A valid high-low pair is passed over as a whole by the extra ++i; a high surrogate at
    // the end or before anything but a low one, and any low surrogate met on its own, becomes
    // U+FFFD.
    QString out = text;
    const int n = out.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// Built once as a function-local static and returned by reference, so the timer loop compares
// against the same string without constructing it on every check.
const QString &timeoutEvent()
{
    static const QString name = QStringLiteral("timeout");
    return name;
}

} // namespace

// Counts one level of nested blocks or sub-expressions.
class ScriptEngine::Nesting {
public:
    // The count rises on construction and falls on destruction, so every return path of execute
    // and evaluate restores it. ok is checked after the increment, so the level just entered
    // counts toward MaxNesting.
    explicit Nesting(ScriptEngine &engine) : m_engine(engine) { ++m_engine.m_nesting; }
    ~Nesting() { --m_engine.m_nesting; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;
    bool ok() const { return m_engine.m_nesting <= MaxNesting; }

private:
    ScriptEngine &m_engine;
};

// The scope of one running block.
class ScriptEngine::ScopeGuard {
public:
    // Pushes a scope on construction and pops it on destruction, so variables declared in a block
    // vanish however the block ends, including on failure, return, break or continue.
    explicit ScopeGuard(ScriptEngine &engine) : m_engine(engine) { m_engine.pushScope(); }
    ~ScopeGuard() { m_engine.popScope(); }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;

private:
    ScriptEngine &m_engine;
};

// Two-character operators come first in the alternation so "<=" is not taken as "<" followed by
// "=". A lone "!" or "=" is not an operator, and ")" is not matched at all: "(" is found so that
// evaluate can hand the whole parenthesised part to matchParen.
ScriptEngine::ScriptEngine()
    : m_operatorPattern(QStringLiteral("==|!=|<=|>=|&&|\\|\\||[-+*/(<>]"))
{
    // Compiles the pattern now instead of on its first match.
    m_operatorPattern.optimize();
}

ScriptEngine::~ScriptEngine() = default;

// --- entry points ------------------------------------------------------------

bool ScriptEngine::start(const QString &text)
{
    // A script that starts another would reset the state its own frames still use.
    if (m_running > 0)
        return false; // never from inside a running script
    reset();
    // The last error survives reset, so it is cleared only here, when a new script begins.
    m_lastErrorLine = -1;
    m_lastErrorText.clear();
    m_text = validUtf16(text);
    m_lines = script::cutLines(m_text);
    pushScope(); // the global scope
    m_loaded = true;
    m_steps = 0;
    // Loading, including onStart, runs under its own larger budget rather than a tick's.
    m_stepLimit = MaxStartSteps;

    // Counted as running, so a clear requested during loading only sets m_clearPending instead of
    // resetting state under load.
    ++m_running;
    const bool ok = load();
    --m_running;
    // What runs before the first tick (events of the map's set-up) pays
    // from a tick's budget.
    m_steps = 0;
    m_stepLimit = MaxTickSteps;
    // A clear during loading drops the script as a failure does; report prints nothing when no
    // fail was recorded, but still sets m_abort before the reset.
    if (!ok || m_clearPending) {
        report();
        reset();
        return false;
    }
    return true;
}

void ScriptEngine::clear()
{
    if (m_running > 0) {
        // Script code is on the stack: stop it and clear once it has unwound.
        m_clearPending = true;
        m_abort = true;
        return;
    }
    reset();
}

// Returns the engine to the unloaded state. m_lastErrorLine, m_lastErrorText, m_running,
// m_nextSequence and m_game are left as they are.
void ScriptEngine::reset()
{
    m_text.clear();
    m_scopes.clear();
    m_singleCalls.clear();
    m_messages.clear();
    m_lines.clear();
    m_functions.clear();
    m_timerConnections.clear();
    m_objectConnections.clear();
    m_line = 0;
    m_resultCode = 0;
    m_returnFlag = false;
    m_breakStack.clear();
    m_continueStack.clear();
    m_context = EventContext();
    m_loaded = false;
    m_abort = false;
    m_failing = false;
    m_reported = false;
    m_clearPending = false;
    m_errorDetail.clear();
    m_errorLine = -1;
    m_callDepth = 0;
    m_nesting = 0;
    m_steps = 0;
    m_stepLimit = MaxTickSteps;
}

// Runs after each outermost call has unwound: a clear requested from inside script code takes
// effect only once m_running is back to zero, so no frame still on the stack sees the lines and
// scopes vanish.
void ScriptEngine::finishEntry()
{
    if (m_running == 0 && m_clearPending)
        reset();
}

bool ScriptEngine::tick()
{
    // An aborted script stays dead: false tells the caller the script has stopped.
    if (m_abort)
        return false;
    // Nothing loaded means nothing to do. A tick reached from inside running script code is
    // skipped, and still reports success.
    if (!m_loaded || m_running > 0)
        return true;
    m_steps = 0; // the tick's budget, shared by its calls and the events of its updates

    // Objects that went without dying (picked up, removed) leave their
    // connections behind; their ids must not hand them to the next object.
    for (auto it = m_objectConnections.begin(); it != m_objectConnections.end();) {
        if (objectById(it->first))
            ++it;
        else
            it = m_objectConnections.erase(it);
    }

    // 1. Timers. What a handler connects waits for the next tick.
    std::vector<QString> timers;
    // Names are copied first because a handler can connect, disconnect or clear, changing
    // m_timerConnections while it would be walked.
    timers.reserve(m_timerConnections.size());
    for (const auto &entry : m_timerConnections)
        timers.push_back(entry.first);
    for (const QString &name : timers) {
        // Each round finds the timer by name again, since the handler just run may have changed or
        // removed it; the loop ends once the timer is missing, stopped or not yet due.
        for (;;) {
            ScriptValue *timer = findVariable(name);
            if (!timer || timer->type != ScriptType::Timer || !timer->running || timer->due > g_gameTime)
                break;
            QString function;
            const auto connections = m_timerConnections.find(name);
            if (connections != m_timerConnections.end()) {
                const auto it = connections->second.find(timeoutEvent());
                if (it != connections->second.end())
                    function = it->second;
            }
            // Periods that call nothing are passed over at once: a timer that
            // ran long unwatched would otherwise be walked one period at a
            // time, for nothing, however far behind it is.
            const int64_t periods = function.isEmpty() ? (int64_t(g_gameTime) - timer->due) / timer->period + 1 : 1;
            // The number of whole periods left before due would pass INT32_MAX. With due at
            // INT32_MAX - 10 and period 30 this is 0, so even one more period stops the timer with
            // due unchanged.
            const int64_t inRange = (int64_t(INT32_MAX) - timer->due) / timer->period;
            if (periods > inRange) {
                // Beyond the clock's range: it never falls due again.
                timer->due = int32_t(timer->due + inRange * timer->period);
                timer->running = false;
            } else {
                timer->due = int32_t(timer->due + periods * timer->period);
            }
            // The handler still runs for the period that stopped the timer. A failed call, an
            // abort, or a clear that unloaded the script ends the tick with false.
            if (!function.isEmpty() && (!callFunction(function) || m_abort || !m_loaded))
                return false;
        }
    }

    // 2. Single calls in list order; those added meanwhile wait for the next tick.
    if (!m_singleCalls.empty()) {
        // Snapshot of the newest sequence number; entries added by the calls below get later keys
        // and are left for the next tick.
        const int64_t lastSequence = m_nextSequence - 1;
        auto it = m_singleCalls.begin();
        // The list is keyed by sequence number in ascending order, so stopping past lastSequence
        // leaves every newer entry untouched. Entries not yet due are skipped and kept.
        while (it != m_singleCalls.end() && it->first <= lastSequence) {
            if (it->second.due > g_gameTime) {
                ++it;
                continue;
            }
            const int64_t sequence = it->first;
            // The name is copied before the erase destroys the entry, and the entry is removed
            // before the call, so it cannot run twice if the handler re-enters the engine.
            const QString function = it->second.function;
            m_singleCalls.erase(it);
            if (!callFunction(function) || m_abort || !m_loaded)
                return false;
            // The handler may have added to, removed from or cleared the list, so the old iterator
            // is not reused; resuming just above the key that ran keeps list order.
            it = m_singleCalls.upper_bound(sequence);
        }
    }

    // 3. Messages fall due.
    std::vector<Message> kept;
    // Messages still ahead of the game time are kept; due ones are dropped from the list.
    for (const Message &m : m_messages) {
        if (m.due > g_gameTime)
            kept.push_back(m);
    }
    m_messages.swap(kept);
    return true;
}

// A null first or second means the event carries no such parameter; hasFirst and hasSecond record
// that so the handler can tell an absent parameter from a zero.
void ScriptEngine::handleEvent(int32_t objectId, const QString &event, const int32_t *first,
                               const int32_t *second)
{
    if (m_abort || !m_loaded)
        return;
    const auto object = m_objectConnections.find(objectId);
    if (object == m_objectConnections.end())
        return;
    const auto it = object->second.find(event);
    if (it == object->second.end())
        return;
    const QString function = it->second;

    // Saved and restored, so an event raised from inside another handler does not leave its sender
    // or parameters behind for the outer one.
    const EventContext saved = m_context;
    m_context.sender = objectId;
    m_context.hasFirst = first != nullptr;
    m_context.first = first ? *first : 0;
    m_context.hasSecond = second != nullptr;
    m_context.second = second ? *second : 0;
    // The result is not needed here: a failure has already been reported inside runCall.
    callFunction(function);
    m_context = saved; // the parameters are gone after the event
}

// False for an unknown name or an aborted script, and for any failure in the call. The count
// around runCall lets clear know code is on the stack, and finishEntry carries out a clear
// requested meanwhile.
bool ScriptEngine::callFunction(const QString &name)
{
    if (m_functions.count(name) == 0 || m_abort)
        return false;
    ++m_running;
    const bool ok = runCall(name);
    --m_running;
    finishEntry();
    return ok;
}

void ScriptEngine::dropObjectEvents(int32_t objectId)
{
    m_objectConnections.erase(objectId);
}

// Searches from the innermost scope outward, so a block's local hides a global of the same name.
const ScriptValue *ScriptEngine::variable(const QString &name) const
{
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
        const auto it = scope->find(name);
        if (it != scope->end())
            return &it->second;
    }
    return nullptr;
}

// Returns an empty string when the object or the event has no connection.
QString ScriptEngine::objectConnection(int32_t objectId, const QString &event) const
{
    const auto object = m_objectConnections.find(objectId);
    if (object == m_objectConnections.end())
        return QString();
    const auto it = object->second.find(event);
    return it == object->second.end() ? QString() : it->second;
}

// --- calls and failures -----------------------------------------------------------

bool ScriptEngine::runCall(const QString &name)
{
    // The depth is checked before any state is saved, so a too-deep call fails and reports at once
    // without running.
    const Function function = m_functions.at(name);
    if (m_callDepth >= MaxCallDepth) {
        fail(QStringLiteral("%1: calls nested too deeply").arg(name));
        report();
        return false;
    }
    // The callee's return, break and continue belong to it alone.
    const bool savedReturn = m_returnFlag;
    // The callee starts with empty break and continue stacks, so a break in a function but outside
    // its own loops fails even when the caller is inside a loop, and cannot set the caller's loop
    // flags.
    std::vector<uint8_t> savedBreak;
    std::vector<uint8_t> savedContinue;
    savedBreak.swap(m_breakStack);
    savedContinue.swap(m_continueStack);
    const int32_t savedLine = m_line;
    m_returnFlag = false;

    ++m_callDepth;
    // The callee's block scope is pushed on top of the caller's scopes, which stay in m_scopes, so
    // the callee can read and assign the caller's locals by name.
    const Flow flow = execute(function.first, function.last);
    --m_callDepth;

    m_returnFlag = savedReturn;
    m_breakStack.swap(savedBreak);
    m_continueStack.swap(savedContinue);
    // Restored so that an error raised after the call returns points at the caller's line.
    m_line = savedLine;
    if (flow == Flow::Failed) {
        report();
        return false;
    }
    return true;
}

bool ScriptEngine::fail(const QString &detail)
{
    // Only the first failure is kept: the fails that follow while the stack unwinds do not
    // overwrite its line or detail.
    if (!m_failing) {
        m_failing = true;
        m_errorLine = m_line;
        m_errorDetail = detail;
    }
    // Always false, so callers can write return fail(...).
    return false;
}

void ScriptEngine::report()
{
    // Set even when nothing failed, so a clear also stops the script.
    m_abort = true;
    if (!m_failing || m_reported)
        return; // nothing failed (a clear stopped the script), or said already
    m_reported = true;
    if (!m_errorDetail.isEmpty())
        consolePrint(QStringLiteral("   ") + m_errorDetail);
    m_lastErrorLine = m_errorLine;
    m_lastErrorText = QStringLiteral("error at line: %1").arg(m_errorLine);
    consolePrint(QStringLiteral("   ") + m_lastErrorText);
    if (m_game)
        m_game->showScriptError(m_lastErrorText);
}

// Called with no argument elsewhere for one unit of work. The limit is MaxStartSteps while loading
// and MaxTickSteps otherwise, and m_steps is zeroed at each tick, so the limit is per tick, not
// per call.
bool ScriptEngine::step(int64_t cost)
{
    if (m_abort)
        return false; // a failure elsewhere, or a clear: unwind
    m_steps += cost;
    if (m_steps > m_stepLimit)
        return fail(QStringLiteral("the script runs too long"));
    return true;
}

bool ScriptEngine::payCells(int64_t cells)
{
    // Integer division: 63 cells cost 0, 64 cost 1, 1000 cost 15. A cost of 0 still refuses once
    // the script has aborted.
    return step(cells / CellsPerStep);
}

// --- loading and blocks --------------------------------------------------------------

bool ScriptEngine::load()
{
    // Only top level is read here: "slot" lines and declarations. Any other top-level line is
    // passed over and never runs.
    const int32_t count = int32_t(m_lines.size());
    for (int32_t i = 0; i < count; ++i) {
        m_line = i;
        const QString line = m_lines.at(i);
        int pos = 0;
        const QString token = script::nextToken(line, pos);
        if (token.isEmpty())
            continue;
        if (token == QLatin1String("slot")) {
            const QString name = script::nextToken(line, pos);
            if (!script::isNameWord(name))
                return fail(QStringLiteral("slot: a function needs a name"));
            if (m_functions.count(name))
                return fail(QStringLiteral("function %1 is defined twice").arg(name));
            Function function;
            function.line = i;
            int32_t resume = 0;
            // A function body must be braced (singleLine is false); resume is the line after its
            // closing brace.
            if (!findBlock(i + 1, count - 1, false, function.first, function.last, resume))
                return false;
            m_functions.emplace(name, function);
            // The loop's ++i then lands on resume, skipping the body.
            i = resume - 1;
            continue;
        }
        bool isType = false;
        const ScriptType type = script::typeOf(token, &isType);
        if (isType && !declareVariable(type, i, pos))
            return false;
    }
    // Called only after every line has been read, so onStart can call functions defined below it.
    if (hasFunction(QStringLiteral("onStart")) && !callFunction(QStringLiteral("onStart")))
        return false;
    return true;
}

bool ScriptEngine::findBlock(int32_t start, int32_t last, bool singleLine, int32_t &first,
                             int32_t &blockLast, int32_t &resume)
{
    int32_t depth = 0;
    for (int32_t i = start; i <= last; ++i) {
        int pos = 0;
        const QString token = script::nextToken(m_lines.at(i), pos);
        if (token.isEmpty())
            continue;
        if (token == QLatin1String("{")) {
            if (depth++ == 0)
                first = i + 1;
        } else if (token == QLatin1String("}")) {
            if (depth == 0) {
                m_line = i;
                return fail(QStringLiteral("\"}\" without \"{\""));
            }
            if (--depth == 0) {
                blockLast = i - 1;
                resume = i + 1;
                return true;
            }
        } else if (depth == 0 && singleLine) {
            first = blockLast = i;
            resume = i + 1;
            return true;
        }
    }
    return fail(QStringLiteral("the block is not closed"));
}

void ScriptEngine::pushScope()
{
    m_scopes.emplace_back();
}

void ScriptEngine::popScope()
{
    if (!m_scopes.empty())
        m_scopes.pop_back();
}

ScriptValue *ScriptEngine::findVariable(const QString &name)
{
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
        const auto it = scope->find(name);
        if (it != scope->end())
            return &it->second;
    }
    return nullptr;
}

bool ScriptEngine::isFreeName(const QString &name) const
{
    // Only the innermost scope is checked, so a block may shadow an outer name but not declare one
    // twice in its own scope.
    return script::isNameWord(name) && !m_scopes.empty() && m_scopes.back().count(name) == 0;
}

// --- statements ------------------------------------------------------------------------

ScriptEngine::Flow ScriptEngine::execute(int32_t first, int32_t last)
{
    Nesting nesting(*this);
    if (!nesting.ok()) {
        fail(QStringLiteral("blocks nested too deeply"));
        return Flow::Failed;
    }
    ScopeGuard scope(*this);

    for (int32_t i = first; i <= last; ++i) {
        m_line = i;
        const QString line = m_lines.at(i);
        // Every line passed costs, empty ones too: a loop over a long stretch
        // of them is work all the same.
        if (!step(textCost(line)))
            return Flow::Failed;
        int pos = 0;
        const QString token = script::nextToken(line, pos);
        if (token.isEmpty())
            continue;

        bool isType = false;
        const ScriptType type = script::typeOf(token, &isType);
        // Dispatch order: type, variable, keyword, built-in, function. A variable named like a
        // keyword, built-in or function hides it at the start of a statement.
        if (isType) {
            if (!declareVariable(type, i, pos))
                return Flow::Failed;
            continue;
        }
        if (ScriptValue *variable = findVariable(token)) {
            if (!assign(variable, token, i, pos))
                return Flow::Failed;
            continue;
        }

        const int32_t keyword = script::keyword(token);
        if (keyword >= 0) {
            switch (keyword) {
            case KwReturn:
                // The flag carries the return through Jumped up every enclosing block and loop to
                // runCall, which restores the caller's flag.
                m_returnFlag = true;
                return Flow::Jumped;
            case KwBreak:
            case KwContinue: {
                std::vector<uint8_t> &stack = keyword == KwBreak ? m_breakStack : m_continueStack;
                if (stack.empty()) {
                    fail(QStringLiteral("%1 outside a loop").arg(token));
                    return Flow::Failed;
                }
                // Marks the innermost loop's flag for runWhile to read after its body unwinds.
                stack.back() = 1;
                return Flow::Jumped;
            }
            case KwWhile:
            case KwIf: {
                int32_t next = i + 1;
                const Flow flow = keyword == KwWhile ? runWhile(i, pos, last, next) : runIf(i, pos, last, next);
                if (flow != Flow::Done)
                    return flow;
                // next is the line after the whole loop or if-chain; the ++i moves there.
                i = next - 1;
                continue;
            }
            // Also reached by "elif", "else" and "endif" when they stand where runIf did not skip
            // over them.
            default:
                fail(QStringLiteral("%1 cannot begin a statement").arg(token));
                return Flow::Failed;
            }
        }

        const int32_t builtin = script::builtin(token);
        if (builtin >= 0) {
            int open = 0, close = 0;
            if (!script::matchParen(line, pos, open, close)) {
                fail(QStringLiteral("%1: the arguments must stand in parentheses").arg(token));
                return Flow::Failed;
            }
            Number result;
            // The value of a built-in used as a statement is discarded.
            if (!callBuiltin(builtin, script::splitArguments(line.mid(open + 1, close - open - 1)), result))
                return Flow::Failed;
            continue;
        }

        if (!hasFunction(token)) {
            fail(QStringLiteral("%1 is neither declared nor a function").arg(token));
            return Flow::Failed;
        }
        if (!callFunction(token)) {
            // A callee that failed has already reported and set m_abort; a detail is added only
            // when nothing aborted.
            if (!m_abort)
                fail(QStringLiteral("%1 failed").arg(token));
            return Flow::Failed;
        }
    }
    return Flow::Done;
}

ScriptEngine::Flow ScriptEngine::runWhile(int32_t line, int32_t pos, int32_t last, int32_t &next)
{
    const QString text = m_lines.at(line);
    int open = 0, close = 0;
    if (!script::matchParen(text, pos, open, close)) {
        fail(QStringLiteral("while: the condition must stand in parentheses"));
        return Flow::Failed;
    }
    // The condition text is fixed once and evaluated again before every pass.
    const QString condition = text.mid(open + 1, close - open - 1);
    int32_t first = 0, blockLast = 0, resume = 0;
    if (!findBlock(line + 1, last, true, first, blockLast, resume))
        return Flow::Failed;
    // The search for the body is paid for each time the loop is entered.
    for (int32_t j = line + 1; j < resume; ++j) {
        if (!step(textCost(m_lines.at(j))))
            return Flow::Failed;
    }

    for (;;) {
        m_line = line;
        if (!step())
            return Flow::Failed;
        double value = 0.0;
        if (!evaluateNumber(condition, value))
            return Flow::Failed;
        if (value == 0.0)
            break;
        // Fresh flags for each pass; break and continue in the body set the top entry.
        m_breakStack.push_back(0);
        m_continueStack.push_back(0);
        const Flow flow = execute(first, blockLast);
        const bool broke = m_breakStack.back() != 0;
        const bool continued = m_continueStack.back() != 0;
        m_breakStack.pop_back();
        m_continueStack.pop_back();
        if (flow == Flow::Failed)
            return Flow::Failed;
        // A break ends the loop with Done and continues after the body; a continue only ends the
        // pass. A return ends the loop and leaves as Jumped.
        if (broke || (m_returnFlag && !continued))
            break;
    }
    if (m_returnFlag)
        return Flow::Jumped;
    next = resume;
    return Flow::Done;
}

// Example chain: "if" on 10, "elif" on 12, "else" on 14, "endif" on 16 gives {10, 12, 14, 16}, and
// branch k runs lines chain[k] + 1 through chain[k+1] - 1.
ScriptEngine::Flow ScriptEngine::runIf(int32_t line, int32_t pos, int32_t last, int32_t &next)
{
    Q_UNUSED(pos);
    // The chain: this line, every "elif" and "else" at this level, the "endif".
    std::vector<int32_t> chain{line};
    int32_t endif = -1;
    int32_t depth = 0;
    for (int32_t j = line + 1; j <= last && endif < 0; ++j) {
        // The scan is paid for each time the "if" runs.
        if (!step(textCost(m_lines.at(j))))
            return Flow::Failed;
        int p = 0;
        const QString token = script::nextToken(m_lines.at(j), p);
        // Nested "if" lines raise the depth so their own "elif", "else" and "endif" are not taken
        // for this chain's.
        if (token == QLatin1String("if")) {
            ++depth;
        } else if (token == QLatin1String("endif")) {
            if (depth == 0)
                endif = j;
            else
                --depth;
        } else if (depth == 0 && (token == QLatin1String("elif") || token == QLatin1String("else"))) {
            chain.push_back(j);
        }
    }
    if (endif < 0) {
        m_line = line;
        fail(QStringLiteral("if without endif"));
        return Flow::Failed;
    }
    chain.push_back(endif);

    for (size_t k = 0; k + 1 < chain.size(); ++k) {
        const int32_t at = chain[k];
        m_line = at;
        const QString text = m_lines.at(at);
        int p = 0;
        // "else" is always taken. Only the first branch taken runs, and the others are skipped.
        bool taken = script::nextToken(text, p) == QLatin1String("else");
        if (!taken) {
            double value = 0.0;
            if (!condition(text, p, value))
                return Flow::Failed;
            taken = value != 0.0;
        }
        if (taken) {
            const Flow flow = execute(at + 1, chain[k + 1] - 1);
            if (flow != Flow::Done)
                return flow; // failed, or a return, break or continue ends the enclosing block
            break;
        }
    }
    // Execution resumes after the "endif" whether or not a branch ran.
    next = endif + 1;
    return Flow::Done;
}

bool ScriptEngine::condition(const QString &line, int32_t pos, double &value)
{
    int open = 0, close = 0;
    // The condition must be parenthesised; the text after ")" is ignored.
    if (!script::matchParen(line, pos, open, close))
        return fail(QStringLiteral("the condition must stand in parentheses"));
    return evaluateNumber(line.mid(open + 1, close - open - 1), value);
}

bool ScriptEngine::declareVariable(ScriptType type, int32_t line, int32_t pos)
{
    const QString text = m_lines.at(line);
    // pos starts after the type word. Example: "int x = 3 + 4" gives the name x, the operator "=",
    // and " 3 + 4" to evaluate.
    const QString name = script::nextToken(text, pos);
    if (!isFreeName(name))
        return fail(QStringLiteral("\"%1\" cannot be declared here").arg(name));
    ScriptValue value(type);
    const QString op = script::nextToken(text, pos);
    if (!op.isEmpty()) {
        if (op != QLatin1String("="))
            return fail(QStringLiteral("%1: \"=\" or nothing must follow the name").arg(name));
        if (type == ScriptType::String || type == ScriptType::Timer)
            return fail(QStringLiteral("%1: a string or timer takes no initial value").arg(name));
        Number number;
        // Evaluated before the name is added, so an initializer that names the variable reads an
        // outer one of that name or fails.
        if (!evaluate(text.mid(pos), number))
            return false;
        if (number.effect && type != ScriptType::Effect)
            return fail(QStringLiteral("%1: an effect can only be kept in an effect variable").arg(name));
        value.setNumber(number.value);
    }
    // Stored in the innermost scope, which the block's ScopeGuard pops when the block ends.
    m_scopes.back().emplace(name, value);
    return true;
}

bool ScriptEngine::assign(ScriptValue *variable, const QString &name, int32_t line, int32_t pos)
{
    const QString text = m_lines.at(line);
    const QString op = script::nextToken(text, pos);
    if (op == QLatin1String("=")) {
        if (!variable->isNumeric())
            return fail(QStringLiteral("%1: a string or timer cannot be assigned").arg(name));
        const ScriptType type = variable->type;
        Number number;
        if (!evaluate(text.mid(pos), number))
            return false;
        if (number.effect && type != ScriptType::Effect)
            return fail(QStringLiteral("%1: an effect can only be kept in an effect variable").arg(name));
        // Found again by name once the expression has run, so the value is stored through a
        // pointer taken after any built-in calls the expression made.
        ScriptValue *target = findVariable(name);
        if (!target)
            return fail(QStringLiteral("%1 is not declared").arg(name));
        target->setNumber(number.value);
        return true;
    }
    if (op == QLatin1String("++") || op == QLatin1String("--")) {
        if (variable->type != ScriptType::Int)
            return fail(QStringLiteral("%1: only an int can count").arg(name));
        const int64_t value = int64_t(variable->intValue) + (op == QLatin1String("++") ? 1 : -1);
        // Saturates instead of wrapping: ++ on INT32_MAX leaves INT32_MAX.
        variable->intValue = int32_t(qBound<int64_t>(INT32_MIN, value, INT32_MAX));
        return true;
    }
    return fail(QStringLiteral("%1: \"=\", \"++\" or \"--\" must follow").arg(name));
}

// --- expressions ------------------------------------------------------------------------

bool ScriptEngine::evaluateNumber(const QString &text, double &out)
{
    Number number;
    if (!evaluate(text, number))
        return false;
    if (number.effect)
        return fail(QStringLiteral("an effect cannot be used as a number"));
    out = number.value;
    return true;
}

bool ScriptEngine::operand(const QString &token, Number &out)
{
    // Each operand is found by a pattern search and looked up: a long
    // expression of short operands costs with their number, not only with
    // its length.
    if (!step())
        return false;
    if (token.isEmpty())
        return fail(QStringLiteral("an operand is missing"));
    if (isDigit(token.at(0))) {
        // The whole token, locale-free; what does not convert (1.5.3) is 0.
        bool ok = false;
        const double value = token.toDouble(&ok);
        out.value = ok && std::isfinite(value) ? value : 0.0;
        out.effect = false;
        return true;
    }
    const ScriptValue *variable = findVariable(token);
    if (!variable)
        return fail(QStringLiteral("%1 is not declared").arg(token));
    switch (variable->type) {
    case ScriptType::Int:
    case ScriptType::Float:
    case ScriptType::Unit:
        // Unit values count as plain numbers.
        out.value = variable->number();
        out.effect = false;
        return true;
    case ScriptType::Effect:
        out.value = variable->number();
        out.effect = true;
        return true;
    case ScriptType::String:
    case ScriptType::Timer:
        break;
    }
    return fail(QStringLiteral("%1: a string or timer has no number").arg(token));
}

bool ScriptEngine::evaluate(const QString &text, Number &out)
{
    // Each sub-expression and built-in argument list recurses into evaluate and takes one level
    // here.
    Nesting nesting(*this);
    if (!nesting.ok())
        return fail(QStringLiteral("the expression is nested too deeply"));
    // Each level of parentheses reads its whole text again.
    if (!step(textCost(text)))
        return false;

    const int n = text.size();
    int pos = 0;
    while (pos < n && text.at(pos).isSpace())
        ++pos;
    enum class Unary { None, Not, Negate } unary = Unary::None;
    // Only one leading "!" or "-" is read, and it applies to the first operand alone before any
    // folding: "-2 * 3" is (-2) * 3, and "!a == b" is (!a) == b. A second sign leaves an empty
    // operand, which fails.
    if (pos < n && text.at(pos) == QLatin1Char('!') && !(pos + 1 < n && text.at(pos + 1) == QLatin1Char('='))) {
        unary = Unary::Not;
        ++pos;
    } else if (pos < n && text.at(pos) == QLatin1Char('-')) {
        unary = Unary::Negate;
        ++pos;
    }

    std::vector<Number> values;
    std::vector<int32_t> ops;
    for (;;) {
        // Every text evaluated is a piece of the script's valid UTF-16, cut
        // at ASCII characters.
        const QRegularExpressionMatch match = m_operatorPattern.match(
            text, pos, QRegularExpression::NormalMatch, QRegularExpression::DontCheckSubjectStringMatchOption);
        // With no operator left, only the first token of the rest becomes the last operand.
        if (!match.hasMatch()) {
            // The last operand: the one token that follows.
            int p = pos;
            Number value;
            if (!operand(script::nextToken(text, p), value))
                return false;
            values.push_back(value);
            break;
        }
        const int at = match.capturedStart();
        const QString op = match.captured();
        const QString stretch = text.mid(pos, at - pos);
        int p = 0;
        const QString token = script::nextToken(stretch, p);

        // The token before a binary operator is its left operand. The operator's text maps through
        // script::keyword to the codes the passes fold.
        if (op != QLatin1String("(")) {
            Number value;
            if (!operand(token, value))
                return false;
            values.push_back(value);
            ops.push_back(script::keyword(op));
            pos = match.capturedEnd();
            continue;
        }

        // A parenthesis: a sub-expression, or the arguments of a built-in.
        int open = 0, close = 0;
        if (!script::matchParen(text, at, open, close))
            return fail(QStringLiteral("\")\" is missing"));
        const QString inner = text.mid(open + 1, close - open - 1);
        Number value;
        // Nothing before "(" makes it a sub-expression; a word before it must be a built-in, whose
        // parenthesised text is split into arguments.
        if (stretch.trimmed().isEmpty()) {
            if (!evaluate(inner, value))
                return false;
        } else if (token.isEmpty()) {
            return fail(QStringLiteral("an operand is missing"));
        } else {
            const int32_t builtin = script::builtin(token);
            if (builtin < 0) {
                if (hasFunction(token))
                    return fail(QStringLiteral("%1: a script function cannot be called in an expression").arg(token));
                return fail(QStringLiteral("%1 is not a built-in").arg(token));
            }
            if (!callBuiltin(builtin, script::splitArguments(inner), value))
                return false;
        }
        values.push_back(value);

        pos = close + 1;
        while (pos < n && text.at(pos).isSpace())
            ++pos;
        if (pos >= n)
            break;
        // Anchored at pos: after a ")" there must be an operator right away, other than "(", or
        // the text must end.
        const QRegularExpressionMatch next = m_operatorPattern.match(
            text, pos, QRegularExpression::NormalMatch,
            QRegularExpression::AnchoredMatchOption | QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!next.hasMatch() || next.captured() == QLatin1String("("))
            return fail(QStringLiteral("an operator must follow \")\""));
        ops.push_back(script::keyword(next.captured()));
        pos = next.capturedEnd();
    }

    // Folding has not begun yet, so values.front() is still the first operand alone.
    if (unary != Unary::None) {
        Number &first = values.front();
        if (first.effect)
            return fail(QStringLiteral("an effect cannot be compared or computed with"));
        first.value = unary == Unary::Not ? (first.value == 0.0 ? 1.0 : 0.0) : -first.value;
    }

    // Three passes, each from the left: * and /, then + and -, then every
    // comparison and logic operator with the same precedence. A pass folds
    // each of its operators into the value before it, keeping the others, in
    // one sweep.
    const auto pass = [&](int32_t passNumber) -> bool {
        // Example "1 + 2 * 3 < 8": values {1, 2, 3, 8} and ops {+, *, <}. Pass 0 folds 2 * 3 to
        // give {1, 6, 8} and {+, <}, pass 1 gives {7, 8} and {<}, and pass 2 gives 1. Every
        // comparison and logic operator folds left to right, so "a < b == c" is (a < b) == c.
        size_t kept = 0; // values[0..kept] and ops[0..kept) are the result so far
        for (size_t k = 0; k < ops.size(); ++k) {
            const int32_t op = ops[k];
            const Number &b = values[k + 1];
            const int32_t opPass = (op == KwMul || op == KwDiv) ? 0 : (op == KwAdd || op == KwSub) ? 1 : 2;
            if (opPass != passNumber) {
                ops[kept] = op;
                values[++kept] = b;
                continue;
            }
            Number &a = values[kept];
            if (a.effect || b.effect)
                return fail(QStringLiteral("an effect cannot be compared or computed with"));
            double r = 0.0;
            switch (op) {
            case KwMul:
                r = a.value * b.value;
                break;
            case KwDiv:
                if (b.value == 0.0)
                    return fail(QStringLiteral("division by zero"));
                r = a.value / b.value;
                break;
            case KwAdd:
                r = a.value + b.value;
                break;
            case KwSub:
                r = a.value - b.value;
                break;
            case KwEqual:
                // Only the integer parts are compared: 2.7 == 2.2 yields 1.
                r = std::trunc(a.value) == std::trunc(b.value) ? 1.0 : 0.0;
                break;
            case KwNotEqual:
                r = a.value != b.value ? 1.0 : 0.0;
                break;
            case KwGreater:
                r = a.value > b.value ? 1.0 : 0.0;
                break;
            case KwLess:
                r = a.value < b.value ? 1.0 : 0.0;
                break;
            case KwGreaterEqual:
                r = a.value >= b.value ? 1.0 : 0.0;
                break;
            case KwLessEqual:
                r = a.value <= b.value ? 1.0 : 0.0;
                break;
            case KwAnd:
                // Both sides were already evaluated while splitting, so neither && nor || skips
                // its right side.
                r = a.value != 0.0 && b.value != 0.0 ? 1.0 : 0.0;
                break;
            case KwOr:
                r = a.value == 0.0 && b.value == 0.0 ? 0.0 : 1.0;
                break;
            default:
                return fail(QStringLiteral("not an operator"));
            }
            // An overflow to infinity fails instead of being carried on.
            if (!std::isfinite(r))
                return fail(QStringLiteral("the number is out of range"));
            a.value = r;
        }
        values.resize(kept + 1);
        ops.resize(kept);
        return true;
    };
    if (!pass(0) || !pass(1) || !pass(2))
        return false;
    out = values.front();
    return true;
}
