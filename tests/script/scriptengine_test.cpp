// The interpreter: statements, functions, scopes, timers, single calls,
// events and the failure path.

#include "script_fixture.h"

#include "engine/console.h"
#include "tests/support/test_support.h"
#include "world/mapground.h"
#include "world/random.h"

#include <QElapsedTimer>

using namespace scripttest;

namespace {

// Turns each UTF-8 C string into one script line and keeps their order. No line feeds are added
// here; run() joins the lines and appends the final feed the engine needs.
QStringList lines(std::initializer_list<const char *> text)
{
    // Stays empty for an empty list, which run() turns into a script of a single line feed.
    QStringList out;
    for (const char *line : text)
        out << QString::fromUtf8(line);
    return out;
}

// A script whose timer t, started with the period, counts its timeouts in calls.
QStringList countingTimer(int32_t period)
{
    // The period is appended after the brace list because it is a runtime value formatted into the
    // StartTimer line. The closing brace of onStart has to follow it, so it is appended last.
    return lines({
               "timer t",
               "int calls = 0",
               "slot tick",
               "{",
               "  calls++",
               "}",
               "slot onStart",
               "{",
               "  Connect(t, timeout, tick)",
           })
        << QStringLiteral("  StartTimer(t, %1)").arg(period) << QStringLiteral("}");
}

// Traces the loop. Each pass raises i first. For even i the elif holds and the pass skips to the
// next: with int division, 2/2 and 3/2 are both 1, while 1/2 is 0 and 2/2 is 1. At i == 15 the
// break comes before odd++, so that pass is not counted.
TEST_F(ScriptTest, StatementsRunToTheirResults)
{
    ASSERT_TRUE(run(lines({
        "int n = 0",           // 0
        "int odd = 0",
        "int tens = 0",
        "int chain = 0",
        "float acc = 1",
        "slot onStart",        // 5
        "{",
        "  int i = 0",
        "  while (i < 20)",
        "  {",
        "    i++",             // 10
        "    if (i == 15)",
        "      break",
        "    elif (i / 2 == (i + 1) / 2)",
        "      continue",
        "    endif",           // 15
        "    odd++",
        "    if (i == 10)",
        "      tens = tens + 1",
        "    else",
        "      if (i > 10)",   // 20
        "        tens = tens + 100",
        "      endif",
        "    endif",
        "  }",
        "  n = i",             // 25
        "  while (acc < 100)",
        "    acc = acc * 3",
        "  if (0)",
        "    chain = 1",
        "  elif (0)",          // 30
        "    chain = 2",
        "  elif (n)",
        "    chain = 3",
        "  else",
        "    chain = 4",       // 35
        "  endif",
        "}",
    })));
    // n takes the value of i at the break, 15, because the assignment follows the loop in
    // onStart's own scope.
    EXPECT_EQ(number(QStringLiteral("n")), 15);
    // i = 1, 3, 5, ..., 13 pass the continue: 7 odd numbers (10 is even)
    EXPECT_EQ(number(QStringLiteral("odd")), 7);
    // The tens + 1 branch never runs: 10 is even and takes the continue before the i == 10 check.
    // Only the odd values above 10 reach the inner if.
    EXPECT_EQ(number(QStringLiteral("tens")), 200); // 11 and 13
    // The unbraced while body is one line. acc goes 1, 3, 9, 27, 81, 243 and stops at the first
    // value not below 100.
    EXPECT_EQ(number(QStringLiteral("acc")), 243);
    // Both zero conditions fall through. The elif on n sees 15, which is nonzero, so chain becomes
    // 3 and the else is skipped.
    EXPECT_EQ(number(QStringLiteral("chain")), 3);
    // Once onStart returns, its scope (with the local i) is popped. Only the scope holding the
    // globals remains.
    EXPECT_EQ(engine.scopeDepth(), 1); // only the global scope is left
}

// return in a callee ends only that callee. The caller's while keeps going until n reaches 5, and
// the line after the return never runs.
TEST_F(ScriptTest, CalleeReturnLeavesTheCallersLoopRunning)
{
    ASSERT_TRUE(run(lines({
        "int n = 0",
        "int after = 0",
        "slot stop",
        "{",
        "  return",
        "  after = 1",
        "}",
        "slot onStart",
        "{",
        "  while (n < 5)",
        "  {",
        "    n++",
        "    stop",
        "  }",
        "}",
    })));
    EXPECT_EQ(number(QStringLiteral("n")), 5);
    EXPECT_EQ(number(QStringLiteral("after")), 0);
}

TEST_F(ScriptTest, BreakDoesNotReachIntoTheCallersLoop)
{
    // A callee has no loop of its own: its break is an error, not the end of
    // the caller's loop.
    EXPECT_FALSE(run(lines({
        "slot leave",
        "{",
        "  break",
        "}",
        "slot onStart",
        "{",
        "  while (1)",
        "    leave",
        "}",
    })));
    // Script lines count from 0 here. "slot leave" is 0, "{" is 1 and the break is 2, so the error
    // points into the callee, not the caller's loop.
    EXPECT_EQ(engine.errorLine(), 2);
}

// return inside the loop ends onStart on the third pass, so the assignment after the loop is never
// reached.
TEST_F(ScriptTest, ReturnInsideLoopEndsTheFunction)
{
    ASSERT_TRUE(run(lines({
        "int n = 0",
        "int after = 0",
        "slot onStart",
        "{",
        "  while (1)",
        "  {",
        "    n++",
        "    if (n == 3)",
        "      return",
        "    endif",
        "  }",
        "  after = 1",
        "}",
    })));
    EXPECT_EQ(number(QStringLiteral("n")), 3);
    EXPECT_EQ(number(QStringLiteral("after")), 0);
}

// look has no x of its own and reads the x of whoever called it. That is onStart's local 5, not
// the global 1.
TEST_F(ScriptTest, ScopesAreDynamic)
{
    ASSERT_TRUE(run(lines({
        "int seen = 0",
        "int x = 1",
        "slot look",
        "{",
        "  seen = x",
        "}",
        "slot onStart",
        "{",
        "  int x = 5", // shadows the global x; the callee sees it
        "  look",
        "  int Rand = 2", // built-in names are not reserved
        "  x = Rand + Rand(1)",
        "}",
    })));
    // seen is global, so the value read inside look survives after both calls return.
    EXPECT_EQ(number(QStringLiteral("seen")), 5);
    // Both later writes to x hit onStart's local, which vanishes with its scope. The global keeps
    // 1. The line also shows Rand used as a variable and as a call in the same expression.
    EXPECT_EQ(number(QStringLiteral("x")), 1);
}

// The start runs only the declarations. With no onStart nothing is called, and f stays defined but
// never runs, even after a tick.
TEST_F(ScriptTest, ScriptWithoutOnStartWaits)
{
    ASSERT_TRUE(run(lines({"int n = 4", "slot f", "{", "n = 5", "}"})));
    EXPECT_TRUE(tickAt(1000));
    EXPECT_EQ(number(QStringLiteral("n")), 4);
    EXPECT_TRUE(engine.hasFunction(QStringLiteral("f")));
}

// The final line lacks a line feed, so only a is declared. run() always appends a feed for this
// reason.
TEST_F(ScriptTest, LastLineWithoutLineFeedIsNotSeen)
{
    ASSERT_TRUE(engine.start(QStringLiteral("int a = 1\nint b = 2")));
    EXPECT_NE(engine.variable(QStringLiteral("a")), nullptr);
    EXPECT_EQ(engine.variable(QStringLiteral("b")), nullptr);
}

// Groups is installed so the AddItem cases fail on their arguments, not on missing carried groups.
// The soldier makes Trooper(1) return a real soldier id for the Remove(s) case.
TEST_F(ScriptTest, ErrorScriptsStopWithTheirLine)
{
    Groups groups;
    Soldier *soldier = new Soldier;
    game.soldiers.push_back(soldier->id);

    // text is the script. line is the expected error line, counted from 0 like the engine's
    // errorLine().
    struct Case {
        std::initializer_list<const char *> text;
        int32_t line;
    };
    const Case cases[] = {
        {{"slot onStart", "{", "int x = 1", "bogus", "}"}, 3},
        {{"slot onStart", "{", "if (1)", "int x = 1", "}"}, 2},
        {{"slot onStart", "{", "break", "}"}, 2},
        {{"slot onStart", "{", "continue", "}"}, 2},
        {{"slot onStart", "{", "Mantis", "}"}, 2},
        {{"slot onStart", "{", "else", "}"}, 2},
        {{"slot onStart", "{", "while 1", "}"}, 2},
        {{"slot onStart", "{", "Rand", "}"}, 2},
        {{"slot f", "}"}, 1},
        {{"slot f", "{", "int x"}, 0},
        {{"slot f", "{", "}", "slot f", "{", "}"}, 3},
        {{"slot", "{", "}"}, 0},
        {{"string s = 1"}, 0},
        {{"timer t = 1"}, 0},
        {{"int x", "int x"}, 1},
        {{"int while"}, 0},
        {{"int x 5"}, 0},
        {{"float x", "slot onStart", "{", "x ++", "}"}, 3},
        {{"string s", "slot onStart", "{", "s = 1", "}"}, 3},
        {{"slot onStart", "{", "while (1)", "{", "}", "}"}, 2},
        {{"slot f", "{", "f", "}", "slot onStart", "{", "f", "}"}, 2},
        {{"slot g", "{", "int q = 1 / 0", "}", "slot onStart", "{", "g", "}"}, 2},
        {{"timer t", "slot onStart", "{", "StartTimer(t, 0)", "}"}, 3},
        {{"timer t", "slot onStart", "{", "StartTimer(t, -5)", "}"}, 3},
        {{"slot onStart", "{", "Create(Region, 1, 2, 3)", "}"}, 2},
        {{"slot onStart", "{", "Create(Spawner, 1)", "}"}, 2},
        {{"slot onStart", "{", "Create(Bullets)", "}"}, 2},
        {{"slot onStart", "{", "Create(Weapon, 5)", "}"}, 2},
        {{"slot onStart", "{", "Create(Smoke, 1, 2, 3, 4, 5, 6)", "}"}, 2},
        {{"slot onStart", "{", "Create(Splinter, 1, 2, 3, 4)", "}"}, 2},
        {{"slot onStart", "{", "Create(BrokenSparks, 1, 2, 3)", "}"}, 2},
        {{"slot onStart", "{", "Create(Crater, 1, 2)", "}"}, 2},
        {{"slot onStart", "{", "Create(1)", "}"}, 2},
        {{"slot onStart", "{", "Create(0)", "}"}, 2},
        {{"slot onStart", "{", "WallOpen(nowall, 1)", "}"}, 2},
        {{"slot onStart", "{", "WallFunc(nowall, 100)", "}"}, 2},
        {{"unit u", "slot onStart", "{", "SetUnitVelocity(u, 3)", "}"}, 3},
        {{"unit u = Create(Region, 1, 1, 2, 2)", "slot onStart", "{", "SetUnitMass(u, 3)", "}"}, 3},
        {{"unit u = Create(Alien)", "slot onStart", "{", "Place(u, 10, 10)", "SetUnitRange(u, 2)", "}"}, 4},
        {{"unit u = Create(Alien)", "slot onStart", "{", "Place(u, 0, 10)", "}"}, 3},
        {{"unit u = Create(Alien)", "slot onStart", "{", "Place(u, 10, 47)", "}"}, 3},
        {{"slot onStart", "{", "Place(4321, 10, 10)", "}"}, 2},
        {{"unit u = Create(Alien)", "slot onStart", "{", "SetUnitColor(u, 1, 1)", "}"}, 3},
        {{"unit u = Create(Alien)", "slot onStart", "{", "RegionFunc(u, all, 1)", "}"}, 3},
        {{"unit u = Create(Region, 1, 1, 2, 2)", "slot onStart", "{", "RegionFunc(u, people, 1)", "}"}, 3},
        {{"unit u = Create(Spawner, 100, 2)", "slot onStart", "{", "SpawnAddUnit(u, Region, 1)", "}"}, 3},
        {{"unit c = Create(Box)", "slot onStart", "{", "AddItem(c, Weapon)", "}"}, 3},
        {{"unit c = Create(Box)", "slot onStart", "{", "AddItem(c, c)", "}"}, 3},
        {{"unit u", "slot f", "{", "}", "slot onStart", "{", "Connect(u, death, f)", "}"}, 6},
        {{"unit u = Create(Alien)", "slot onStart", "{", "Connect(u, death, nofunc)", "}"}, 3},
        {{"int k = 1", "slot f", "{", "}", "slot onStart", "{", "Connect(k, death, f)", "}"}, 6},
        {{"slot onStart", "{", "SingleCall(nofunc, 10)", "}"}, 2},
        {{"unit s = Trooper(1)", "slot onStart", "{", "Remove(s)", "}"}, 3},
        {{"int k", "slot onStart", "{", "Remove(k)", "}"}, 3},
    };
    // All cases share one engine. Each run() must leave it unloaded so the next start begins
    // clean.
    for (const Case &c : cases) {
        const QStringList script = lines(c.text);
        SCOPED_TRACE(script.join(QLatin1String(" / ")).toStdString());
        // Errors are cleared so each case can expect exactly one message of its own.
        game.errors.clear();
        EXPECT_FALSE(run(script));
        EXPECT_EQ(engine.errorLine(), c.line);
        // The message shown to the game carries the same 0-based number as errorLine().
        EXPECT_EQ(game.errors, QStringList{QStringLiteral("error at line: %1").arg(c.line)});
        EXPECT_FALSE(engine.loaded());
        EXPECT_FALSE(engine.abortRequested()); // a failed start is cleared at once
    }
}

// 2000 nested whiles plus their braces make a block depth the engine refuses. Only a positive
// error line is checked, not which line trips the limit.
TEST_F(ScriptTest, DeepBlocksAreAnError)
{
    // The script is built by hand because the lines come from loops, not a literal list.
    QStringList script{QStringLiteral("slot onStart"), QStringLiteral("{")};
    for (int i = 0; i < 2000; ++i)
        script << QStringLiteral("while (1)") << QStringLiteral("{");
    for (int i = 0; i < 2000; ++i)
        script << QStringLiteral("}");
    script << QStringLiteral("}");
    // The nested whiles would never end anyway; the failure expected here comes from their depth.
    EXPECT_FALSE(run(script));
    EXPECT_GT(engine.errorLine(), 0);
}

// Loops whose every pass reads a long stretch of text: the budget pays for
// the text read, not only for the statements run, so each runs out of it
// instead of holding the game for minutes.
TEST_F(ScriptTest, LoopsOverLongTextRunOutOfTheirBudget)
{
    // Builds a script whose onStart loops `passes` times. Each pass runs n++ and then `body`, so
    // the cost of one pass is set by the body alone.
    const auto loop = [](int32_t passes, const QStringList &body) {
        return QStringList{QStringLiteral("int n = 0"), QStringLiteral("float x"), QStringLiteral("slot onStart"),
                           QStringLiteral("{"), QStringLiteral("while (n < %1)").arg(passes), QStringLiteral("{"),
                           QStringLiteral("n++")}
            << body << QStringLiteral("}") << QStringLiteral("}");
    };
    // Returns `count` copies of one line, used for the skipped bodies and the empty stretches.
    const auto repeated = [](int count, const QString &line) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << line;
        return out;
    };
    // The 1000 lines never run. A false condition still makes the engine read past them to find
    // the end of the block, and that reading is what has to be paid for. For example, 20000 passes
    // times 1000 skipped lines is 20 million lines read.
    const QStringList skipped = repeated(1000, QStringLiteral("n++"));
    const struct {
        const char *what;
        QStringList script;
    } cases[] = {
        {"an if whose long body is skipped",
         loop(20000, QStringList{QStringLiteral("if (0)")} << skipped << QStringLiteral("endif"))},
        {"a while whose long body is skipped",
         loop(20000, QStringList{QStringLiteral("while (0)"), QStringLiteral("{")} << skipped << QStringLiteral("}"))},
        {"a long stretch of empty lines", loop(1000, repeated(2000, QStringLiteral("// nothing")))},
        {"a long line", loop(20000, {QStringLiteral("x = 1 ") + QStringLiteral("a ").repeated(5000)})},
    };
    // For the long line, each pass reads the 5000 repetitions of "a ", about 10,000 characters,
    // besides the assignment.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // log.lines is where the test looks for the budget message; a new Console is made for each
        // case.
        Console log;
        game.errors.clear();
        // The budget runs out during the start itself, since onStart runs the whole loop there, so
        // run() reports failure.
        EXPECT_FALSE(run(c.script));
        EXPECT_TRUE(log.lines.contains(QStringLiteral("   the script runs too long")))
            << log.lines.join(QLatin1Char('\n')).toStdString();
        // A run stopped by the budget shows exactly one error to the game.
        EXPECT_EQ(game.errors.size(), 1);
    }
}

// Built-ins whose work grows with a footprint pay for the cells they read or
// write: a loop of them over a large map runs out of the tick's budget instead
// of holding the game for minutes on every tick; small footprints cost as
// before.
TEST_F(ScriptTest, FootprintWorkIsPaidFor)
{
    // The 1024 x 1024 map leaves room for a footprint of 511 around the centre at 512, 512.
    g_map.allocate(1024, 1024);
    // SetUnitRange(u, 64) gives the alien a footprint of 64 before the loop. Each Place in the
    // loop then rewrites that many cells, not a single one.
    const auto loop = [](int32_t passes, const char *call) {
        return QStringList{QStringLiteral("int n = 0"), QStringLiteral("unit u = Create(Alien)"),
                           QStringLiteral("slot onStart"), QStringLiteral("{"),
                           QStringLiteral("SetUnitRange(u, 64)"), QStringLiteral("while (n < %1)").arg(passes),
                           QStringLiteral("{"), QStringLiteral("n++"), QString::fromLatin1(call),
                           QStringLiteral("}"), QStringLiteral("}")};
    };
    // tooLong says whether the loop must run out of the budget. The last case keeps the pass count
    // of Place but uses a footprint of 2, which must still finish.
    const struct {
        const char *call;
        int32_t passes;
        bool tooLong;
    } cases[] = {
        {"CanPlaceGround(512, 512, 511)", 2000, true},
        {"CanPlaceFly(512, 512, 511)", 2000, true},
        {"Place(u, 100, 100)", 5000, true},
        {"CanPlaceGround(512, 512, 2)", 5000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        Console log;
        // A script that runs too long fails its start; one within the budget starts.
        EXPECT_EQ(run(loop(c.passes, c.call)), !c.tooLong);
        EXPECT_EQ(log.lines.contains(QStringLiteral("   the script runs too long")), c.tooLong)
            << log.lines.join(QLatin1Char('\n')).toStdString();
        if (!c.tooLong) {
            // A loop that fits must run all its passes: n equals the pass count.
            EXPECT_EQ(number(QStringLiteral("n")), c.passes);
        }
        // Empties the object table so each case starts without the alien placed by the case before
        // it.
        clearObjectTable();
    }
}

// The budget belongs to the game tick: calls that each stay within it still
// stop once together they run past it, and the next tick has its own.
TEST_F(ScriptTest, OneTickHasOneBudget)
{
    // A pass of the loop is five steps (the while line, its condition's
    // text and two operands, the body): 0.6 of the tick's budget a call.
    const QStringList heavy = lines({
        "int runs = 0",
        "slot heavy",
        "{",
        "  int i = 0",
        "  while (i < LOOP)",
        "    i++",
        "  runs++",
        "}",
        "slot onStart",
        "{",
    }).replaceInStrings(QStringLiteral("LOOP"), QString::number(ScriptEngine::MaxTickSteps * 3 / 25));
    // onStart only schedules. heavy is due at time 0 and again at 25, so each tick runs one call
    // worth 0.6 of the budget.
    ASSERT_TRUE(run(QStringList(heavy) << QStringLiteral("SingleCall(heavy, 0)")
                                       << QStringLiteral("SingleCall(heavy, 25)") << QStringLiteral("}")));
    // At time 0 only the first single call is due.
    EXPECT_TRUE(tickAt(0));
    // The second call gets a fresh budget at time 25. Both finish, so runs reaches 2.
    EXPECT_TRUE(tickAt(25));
    EXPECT_EQ(number(QStringLiteral("runs")), 2);

    // The clock is set back to 0 so both single calls of the next script are due at the first
    // tick.
    g_gameTime = 0;
    ASSERT_TRUE(run(QStringList(heavy) << QStringLiteral("SingleCall(heavy, 0)")
                                       << QStringLiteral("SingleCall(heavy, 0)") << QStringLiteral("}")));
    // Two calls of 0.6 each in one tick need 1.2 budgets. The first finishes and the second is
    // stopped partway through its loop.
    EXPECT_FALSE(tickAt(0));
    EXPECT_EQ(number(QStringLiteral("runs")), 1);
    EXPECT_TRUE(engine.abortRequested());
    EXPECT_TRUE(engine.errorLine() == 4 || engine.errorLine() == 5) << engine.errorLine(); // in the loop
}

// A map script whose 25 ms timer loops 480,000 times held every tick at
// about 350 ms without tripping the guard (a tick then allowed a million
// steps): a downloaded map slowed every peer of a network game to a crawl.
// A tick's budget is now a few ms of work; the start keeps a larger one.
TEST_F(ScriptTest, ATimerLoopingForHundredsOfMillisecondsStopsInItsFirstTick)
{
    // The script comes from a data file in the source tree. An empty read fails the test before
    // the engine is started.
    const QByteArray text =
        testsupport::readFile(QStringLiteral(PELTORIN_SOURCE_DIR "/tests/data/faults/slowtimer.scr"));
    ASSERT_FALSE(text.isEmpty());
    Console log;
    // The start's larger budget lets the script load; the heavy work is in its 25 ms timer.
    ASSERT_TRUE(engine.start(QString::fromLatin1(text)));
    EXPECT_FALSE(tickAt(25));
    EXPECT_TRUE(engine.abortRequested());
    EXPECT_TRUE(log.lines.contains(QStringLiteral("   the script runs too long")))
        << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(game.errors.size(), 1);
    // passes is bounded by MaxTickSteps because each pass costs at least one step and the tick
    // stopped the loop.
    EXPECT_LT(number(QStringLiteral("passes")), ScriptEngine::MaxTickSteps);
}

// What the start may run and what one tick may: the same loop fits the
// start's budget and not a tick's; a tick's share runs whole on every tick.
TEST_F(ScriptTest, TheStartHasALargerBudgetThanATick)
{
    // START is the pass count run inside onStart during the start. TICK is the pass count each
    // timer call runs in a tick.
    const auto script = [](int32_t startPasses, int32_t tickPasses) {
        return lines({
                   "int n = 0",
                   "int ticks = 0",
                   "timer t",
                   "slot work",
                   "{",
                   "  int i = 0",
                   "  while (i < TICK)",
                   "    i++",
                   "  ticks++",
                   "}",
                   "slot onStart",
                   "{",
                   "  while (n < START)",
                   "    n++",
                   "  Connect(t, timeout, work)",
                   "  StartTimer(t, 25)",
                   "}",
               })
            .replaceInStrings(QStringLiteral("START"), QString::number(startPasses))
            .replaceInStrings(QStringLiteral("TICK"), QString::number(tickPasses));
    };
    // Five steps a pass (see OneTickHasOneBudget).
    const int32_t tickShare = ScriptEngine::MaxTickSteps / 5 - 40;
    // START is ten times MaxTickSteps, at five steps a pass. The start therefore accepts about
    // fifty ticks' worth of steps.
    ASSERT_TRUE(run(script(ScriptEngine::MaxTickSteps * 10, tickShare)));
    EXPECT_EQ(number(QStringLiteral("n")), ScriptEngine::MaxTickSteps * 10);
    // Ten ticks from 25 to 250 with a 25 ms timer make one call each. Every call of tickShare
    // passes fits, with room for 40 passes (200 steps) for the call itself.
    for (int32_t time = 25; time <= 250; time += 25)
        ASSERT_TRUE(tickAt(time)) << time;
    EXPECT_EQ(number(QStringLiteral("ticks")), 10);
    // Clears before the second script, so its timer starts from a clean engine.
    engine.clear();

    Console log;
    g_gameTime = 0;
    // 40 passes over a fifth of the budget is 200 steps too many. The first timer call must fail
    // before ticks++ runs.
    ASSERT_TRUE(run(script(0, ScriptEngine::MaxTickSteps / 5 + 40)));
    EXPECT_FALSE(tickAt(25));
    EXPECT_EQ(number(QStringLiteral("ticks")), 0);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("   the script runs too long")));
}

TEST_F(ScriptTest, FailureInAnEventHandlerRequestsTheAbort)
{
    ASSERT_TRUE(run(lines({
        "int runs = 0",
        "slot bad",
        "{",
        "  runs++",
        "  Rand(0)",  // line 4
        "}",
        "slot onStart",
        "{",
        "  Connect(Create(Alien), death, bad)",
        "}",
    })));
    // The alien made in onStart is the only object, so it heads the object list. Kind 2 is the
    // kind Create(Alien) asks of the world.
    Thing *thing = static_cast<Thing *>(objectById(g_allObjects.head));
    ASSERT_NE(thing, nullptr);
    ASSERT_EQ(thing->kind, 2);

    thing->die(nullptr); // the event reaches the script from inside the world
    EXPECT_EQ(number(QStringLiteral("runs")), 1);
    EXPECT_TRUE(engine.abortRequested());
    EXPECT_EQ(engine.errorLine(), 4);
    EXPECT_EQ(game.errors, QStringList{QStringLiteral("error at line: 4")});
    EXPECT_NE(objectById(thing->id), nullptr); // nothing was torn down from inside

    // Nothing runs any more until the game has stopped and cleared.
    EXPECT_FALSE(engine.tick());
    // While the abort is pending, direct calls are refused too, and runs stays 1.
    EXPECT_FALSE(engine.callFunction(QStringLiteral("bad")));
    EXPECT_EQ(number(QStringLiteral("runs")), 1);
    // Only clear() lifts the abort and unloads the script.
    engine.clear();
    EXPECT_FALSE(engine.abortRequested());
    EXPECT_FALSE(engine.loaded());
}

TEST_F(ScriptTest, FailingTimerEndsTheTick)
{
    ASSERT_TRUE(run(lines({
        "timer t",
        "int n = 0",
        "slot step",
        "{",
        "  n++",
        "  if (n == 3)",
        "    nosuch",  // line 6
        "  endif",
        "}",
        "slot onStart",
        "{",
        "  Connect(t, timeout, step)",
        "  StartTimer(t, 100)",
        "}",
    })));
    // Period 100: the ticks at 100 and 200 run step once each.
    EXPECT_TRUE(tickAt(100));
    EXPECT_TRUE(tickAt(200));
    // The catch-up to 1000 would call step for 300 through 1000. The call at 300 fails, and the
    // remaining periods are not run.
    EXPECT_FALSE(tickAt(1000)); // the third call fails; no further catch-up
    EXPECT_EQ(number(QStringLiteral("n")), 3);
    EXPECT_TRUE(engine.abortRequested());
    EXPECT_EQ(game.errors, QStringList{QStringLiteral("error at line: 6")});
}

TEST_F(ScriptTest, TimerCatchesUp)
{
    // The clock starts at 0, so a period of 1000 is first due at 1000.
    ASSERT_TRUE(run(countingTimer(1000)));
    // At 2600 the periods due at 1000 and 2000 both run in this one tick. The next due time moves
    // to 3000.
    EXPECT_TRUE(tickAt(2600));
    EXPECT_EQ(number(QStringLiteral("calls")), 2);
    EXPECT_EQ(engine.variable(QStringLiteral("t"))->due, 3000);
    // 2999 is one short of the next due time, so nothing runs.
    EXPECT_TRUE(tickAt(2999));
    EXPECT_EQ(number(QStringLiteral("calls")), 2);
    EXPECT_TRUE(tickAt(3000));
    EXPECT_EQ(number(QStringLiteral("calls")), 3);
}

TEST_F(ScriptTest, TimerEveryHalfSecond)
{
    // The 200 ticks from 25 to 5000 pass due times 500, 1000, … 5000, which is ten calls.
    ASSERT_TRUE(run(countingTimer(500)));
    for (int32_t time = 25; time <= 5000; time += 25)
        ASSERT_TRUE(tickAt(time));
    EXPECT_EQ(number(QStringLiteral("calls")), 10);
}

// A timer that ran unwatched for a long time and then gets connections, none
// of them "timeout", lands on its next due time at once: its missed periods
// call nothing, and walking them one by one held the game for a minute.
TEST_F(ScriptTest, UnwatchedTimerPassesItsMissedPeriodsAtOnce)
{
    // fast, slow and last run unconnected from time 0. watch connects them only to "other", so
    // none of their periods calls anything.
    ASSERT_TRUE(run(lines({
        "timer fast",
        "timer slow",
        "timer last",
        "slot idle",
        "{",
        "}",
        "slot onStart",
        "{",
        "  StartTimer(fast, 1)",
        "  StartTimer(slow, 7)",
        "  StartTimer(last, 1000)",
        "}",
        "slot watch",
        "{",
        "  Connect(fast, other, idle)",
        "  Connect(slow, other, idle)",
        "  Connect(last, other, idle)",
        "}",
    })));
    ASSERT_TRUE(engine.callFunction(QStringLiteral("watch")));
    QElapsedTimer clock;
    clock.start();
    // With a period of 1, stepping period by period to two billion would not finish within the two
    // seconds allowed below.
    EXPECT_TRUE(tickAt(2000000000));
    EXPECT_LT(clock.elapsed(), 2000);
    const ScriptValue *fast = engine.variable(QStringLiteral("fast"));
    EXPECT_TRUE(fast->running);
    // fast's next due time is one past the clock.
    EXPECT_EQ(fast->due, 2000000001);
    const ScriptValue *slow = engine.variable(QStringLiteral("slow"));
    EXPECT_TRUE(slow->running);
    EXPECT_EQ(slow->due, 2000000002); // the first multiple of 7 past the clock
    // Near the clock's end: the last period in range, then it stops.
    EXPECT_TRUE(tickAt(INT32_MAX));
    const ScriptValue *last = engine.variable(QStringLiteral("last"));
    EXPECT_FALSE(last->running);
    // 2147483000 is the largest multiple of 1000 not above INT32_MAX (2147483647). The next,
    // 2147484000, does not fit an int32_t, so the timer stops there instead of wrapping.
    EXPECT_EQ(last->due, 2147483000);
    EXPECT_FALSE(engine.abortRequested());
}

TEST_F(ScriptTest, StopTimerInItsHandlerEndsTheCatchUp)
{
    ASSERT_TRUE(run(lines({
        "timer t",
        "int calls = 0",
        "slot tick",
        "{",
        "  calls++",
        "  StopTimer(t)",
        "}",
        "slot onStart",
        "{",
        "  Connect(t, timeout, tick)",
        "  StartTimer(t, 1000)",
        "}",
    })));
    // Five periods are due by 5500. The first handler stops t, so the remaining four are not
    // called.
    EXPECT_TRUE(tickAt(5500));
    EXPECT_EQ(number(QStringLiteral("calls")), 1);
    EXPECT_FALSE(engine.variable(QStringLiteral("t"))->running);
}

TEST_F(ScriptTest, SingleCalls)
{
    ASSERT_TRUE(run(lines({
        "int a = 0",
        "int b = 0",
        "slot first",
        "{",
        "  a++",
        "}",
        "slot again",
        "{",
        "  b++",
        "  SingleCall(again, 0)", // waits for the next tick
        "}",
        "slot onStart",
        "{",
        "  SingleCall(first, 50)",
        "  SingleCall(again, 0)",
        "}",
    })));
    // Both calls from onStart are queued: first at 50 and again at 0.
    EXPECT_EQ(engine.singleCallCount(), 2);
    // again runs and queues itself anew. The new entry, due at once, still waits for the next
    // tick. first is due only at 50.
    EXPECT_TRUE(tickAt(0)); // due at the current time: runs now
    EXPECT_EQ(number(QStringLiteral("a")), 0);
    EXPECT_EQ(number(QStringLiteral("b")), 1);
    // At 50, first runs once, and the again queued during the tick at 0 runs and re-queues.
    EXPECT_TRUE(tickAt(50));
    EXPECT_EQ(number(QStringLiteral("a")), 1);
    EXPECT_EQ(number(QStringLiteral("b")), 2);
    EXPECT_TRUE(tickAt(75));
    EXPECT_EQ(number(QStringLiteral("a")), 1);
    EXPECT_EQ(number(QStringLiteral("b")), 3);
    // first is gone after its one run. Only again's latest entry is left in the queue.
    EXPECT_EQ(engine.singleCallCount(), 1);
}

TEST_F(ScriptTest, EventsCarryTheSenderAndTheirParameters)
{
    // afterwards is queued from inside the event and runs at the next tick, outside it.
    ASSERT_TRUE(run(lines({
        "int who = 0",
        "int p0 = -1",
        "int p1 = -1",
        "int later = -1",
        "unit boss",
        "timer t",
        "slot bossDead",
        "{",
        "  who = Sender()",
        "  p0 = Param(0)",
        "  p1 = Param(1)",
        "  SingleCall(afterwards, 0)",
        "}",
        "slot afterwards",
        "{",
        "  later = Sender() + Param(0)",
        "}",
        "slot onStart",
        "{",
        "  boss = Create(Alien)",
        "  Connect(boss, death, bossDead)",
        "}",
    })));
    // boss was assigned by onStart during the start, so it already holds the alien's id.
    const int32_t boss = int32_t(number(QStringLiteral("boss")));
    ASSERT_NE(objectById(boss), nullptr);
    // objectConnection returns the name of the slot connected to the event.
    EXPECT_EQ(engine.objectConnection(boss, QStringLiteral("death")), QStringLiteral("bossDead"));

    // die() delivers "death" at once. Sender() and Param(0) both give the dying object's id, and
    // Param(1) gives 0.
    objectById(boss)->die(nullptr);
    EXPECT_EQ(number(QStringLiteral("who")), boss);
    EXPECT_EQ(number(QStringLiteral("p0")), boss);
    EXPECT_EQ(number(QStringLiteral("p1")), 0);
    // the dying object's connections are dropped after its "death"
    EXPECT_TRUE(engine.objectConnection(boss, QStringLiteral("death")).isEmpty());

    // At 25 the queued afterwards runs. Sender() and Param(0) are both 0, so later becomes 0.
    EXPECT_TRUE(tickAt(25)); // the event is over: no sender, no parameters
    EXPECT_EQ(number(QStringLiteral("later")), 0);
}

TEST_F(ScriptTest, RemovingTheSenderInItsDeathHandler)
{
    // The handler removes its own sender and creates another alien in the same event.
    ASSERT_TRUE(run(lines({
        "int deaths = 0",
        "unit next",
        "slot died",
        "{",
        "  deaths++",
        "  unit me = Sender()",
        "  Remove(me)",
        "  next = Create(Alien)",
        "  Place(next, 20, 20)",
        "}",
        "slot onStart",
        "{",
        "  unit first = Create(Alien)",
        "  Place(first, 10, 10)",
        "  Connect(first, death, died)",
        "}",
    })));
    // first is the only object, so it heads the object list.
    Thing *first = static_cast<Thing *>(objectById(g_allObjects.head));
    ASSERT_NE(first, nullptr);
    const int32_t firstId = first->id;
    // Place marks the grid cell at 10, 10 on layer 0 with the alien's id.
    EXPECT_EQ(g_map.cell(10, 10, 0), firstId);

    // Dies during its own update, as a creature does.
    first->onUpdateDie = true;
    // The harness tick runs first's update. Its die fires the handler, and the Remove it asks for
    // is carried out after that update ends.
    harness.tick();
    EXPECT_EQ(number(QStringLiteral("deaths")), 1);
    EXPECT_EQ(objectById(firstId), nullptr); // removed once its update was over
    EXPECT_EQ(g_map.cell(10, 10, 0), 0);

    const int32_t nextId = int32_t(number(QStringLiteral("next")));
    WorldObject *next = objectById(nextId);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(nextId, firstId);
    EXPECT_EQ(g_map.cell(20, 20, 0), nextId);
    // The new alien was never connected, so it has no death handler.
    EXPECT_TRUE(engine.objectConnection(nextId, QStringLiteral("death")).isEmpty());

    // The freed id goes to the next object, which has no handler either.
    Thing *reuse = new Thing(3);
    // The freed id is handed out again to the next object made.
    EXPECT_EQ(reuse->id, firstId);
    reuse->die(nullptr);
    // deaths stays 1: the removed object's connection did not pass to the new holder of its id.
    EXPECT_EQ(number(QStringLiteral("deaths")), 1);
    EXPECT_FALSE(engine.abortRequested());
}

TEST_F(ScriptTest, RemoveIsDeferredAndDropsTheConnections)
{
    ASSERT_TRUE(run(lines({
        "unit a = Create(Alien)",
        "effect none",
        "slot died",
        "{",
        "}",
        "slot onStart",
        "{",
        "  Place(a, 12, 12)",
        "  Connect(a, death, died)",
        "}",
        "slot drop",
        "{",
        "  Remove(a)",
        "  Remove(a)",    // once asked, the second does nothing
        "  Remove(none)", // effect 0: nothing
        "}",
    })));
    // a holds the alien created by the declaration.
    const int32_t id = int32_t(number(QStringLiteral("a")));
    // drop runs Remove twice on a and once on an effect that is still 0. The call still succeeds.
    ASSERT_TRUE(engine.callFunction(QStringLiteral("drop")));
    WorldObject *a = objectById(id);
    // Remove only marks the object. It stays in the table until its own update, but is taken off
    // the map at once.
    ASSERT_NE(a, nullptr); // still there until its update
    EXPECT_TRUE(a->removeRequested);
    EXPECT_FALSE(a->placed);
    EXPECT_EQ(g_map.cell(12, 12, 0), 0);
    EXPECT_TRUE(engine.objectConnection(id, QStringLiteral("death")).isEmpty());
    // The harness tick carries out the marked removal.
    harness.tick();
    EXPECT_EQ(objectById(id), nullptr);
    // a stale id is ignored
    EXPECT_TRUE(engine.callFunction(QStringLiteral("drop")));
}

TEST_F(ScriptTest, ConnectionsOfVanishedObjectsAreNotInherited)
{
    ASSERT_TRUE(run(lines({
        "int deaths = 0",
        "unit a = Create(Alien)",
        "slot died",
        "{",
        "  deaths++",
        "}",
        "slot onStart",
        "{",
        "  Connect(a, death, died)",
        "}",
    })));
    const int32_t id = int32_t(number(QStringLiteral("a")));
    // removeObject takes the alien out of the table directly. Its death handler does not run.
    removeObject(id); // gone without dying, as a picked-up item goes
    // The tick runs between the removal and the reuse of the id.
    EXPECT_TRUE(tickAt(25));
    // The new Thing takes the freed id; its death must not reach the old handler.
    Thing *reuse = new Thing(2);
    ASSERT_EQ(reuse->id, id);
    reuse->die(nullptr);
    EXPECT_EQ(number(QStringLiteral("deaths")), 0);
}

TEST_F(ScriptTest, BraceAfterOtherTokensIsNoBrace)
{
    // The "}" after other tokens does not close onStart. The assignment of 2 still runs, and the
    // next line adds 1.
    ASSERT_TRUE(run(lines({
        "int n = 0",
        "slot onStart",
        "{",
        "  n = 2 }",
        "  n = n + 1",
        "}",
    })));
    EXPECT_EQ(number(QStringLiteral("n")), 3);
}

TEST_F(ScriptTest, WinEndsWithTheLastResult)
{
    // Without arguments the game ends with the code it holds: none set yet
    // is 0, else the last argument of an earlier Win.
    ASSERT_TRUE(run(lines({"slot onStart", "{", "Win()", "Win(2)", "Win(1, 3)", "Win()", "}"})));
    // The first Win sees no earlier code and ends with 0. Win(1, 3) keeps its last argument, 3,
    // which the final Win() reuses.
    EXPECT_EQ(game.ends, (std::vector<int32_t>{0, 2, 3, 3}));
}

TEST_F(ScriptTest, GameBuiltins)
{
    // Two soldiers are given to the game as players 1 and 2.
    Soldier *s1 = new Soldier;
    Soldier *s2 = new Soldier;
    game.soldiers = {s1->id, s2->id};
    game.players = 3;
    game.level = 2;
    ASSERT_TRUE(run(lines({
        "int dif = Dif(ignored, 1)",
        "int players = Players()",
        "unit second = Trooper(2)",
        "unit none = Trooper(3)",
        "unit alien = Create(Alien)",
        "slot onStart",
        "{",
        "  SetUnitHealth(alien, 100)",
        "  SetUnitDamage(alien, 10)",
        "}",
    })));
    // With game.level set to 2 the script reads 3. The first argument is not looked at.
    EXPECT_EQ(number(QStringLiteral("dif")), 3);
    EXPECT_EQ(number(QStringLiteral("players")), 3);
    // Trooper(2) takes soldiers[1] through playerSoldier.
    EXPECT_EQ(number(QStringLiteral("second")), s2->id);
    // Trooper(3) lies past the two soldiers and gives 0.
    EXPECT_EQ(number(QStringLiteral("none")), 0);
    WorldObject *alien = objectById(int32_t(number(QStringLiteral("alien"))));
    ASSERT_NE(alien, nullptr);
    EXPECT_FLOAT_EQ(alien->health, float(100 * 1.2 * 1.6));
    EXPECT_FLOAT_EQ(alien->meleeDamage, float(10 * 1.2 * 2.0));
}

TEST_F(ScriptTest, UnitBuiltins)
{
    // The alien is Thing kind 2, a grid body, so Place marks the ground grid and CanPlaceGround
    // sees it.
    ASSERT_TRUE(run(lines({
        "unit a = Create(Alien)",
        "int freeBefore = 0",
        "int freeAfter = 0",
        "int flyFree = 0",
        "int outside = 0",
        "slot onStart",
        "{",
        "  SetUnitRange(a, 3)",
        "  SetUnitVelocity(a, 7.5)",
        "  SetUnitAngle(a, 90)",
        "  SetUnitMass(a, 80)",
        "  SetUnitExp(a, 12)",
        "  SetUnitColor(a, 1, 0.5, 0.25)",
        "  freeBefore = CanPlaceGround(30, 30, 3)",
        "  Place(a, 30, 30)",
        "  freeAfter = CanPlaceGround(30, 30, 3)",
        "  flyFree = CanPlaceFly(30, 30, 3)",
        "  outside = CanPlaceGround(-5, 30, 0) + CanPlaceGround(30, 9999, 0) + CanPlaceGround(1, 1, 3)",
        "  Place(a, 40, 30)",
        "  SetShadow(0.5, 0.25, 0.125)",
        "}",
    })));
    Thing *a = static_cast<Thing *>(objectById(int32_t(number(QStringLiteral("a")))));
    ASSERT_NE(a, nullptr);
    // SetUnitRange sets the footprint.
    EXPECT_EQ(a->footprint, 3);
    // velocityCalls counts calls through the virtual setVelocity, so the built-in reached it
    // exactly once.
    EXPECT_EQ(a->velocityCalls, 1);
    EXPECT_FLOAT_EQ(a->travelVelocity, 7.5f);
    // The angle is given in degrees and stored in radians: 90 becomes pi / 2.
    EXPECT_FLOAT_EQ(a->heading, float(3.14159265358979323846 / 2));
    EXPECT_FLOAT_EQ(a->mass, 80.0f);
    EXPECT_FLOAT_EQ(a->experienceValue, 12.0f);
    EXPECT_EQ(a->color, GColor(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(number(QStringLiteral("freeBefore")), 1);
    // After Place the ground cells at 30, 30 are taken, so the same check fails.
    EXPECT_EQ(number(QStringLiteral("freeAfter")), 0);
    // Flying placement is not blocked by the ground body.
    EXPECT_EQ(number(QStringLiteral("flyFree")), 1);
    // Each of the three checks gives 0: one starts left of the map, one lies below its 48 rows,
    // and the third sits at the corner.
    EXPECT_EQ(number(QStringLiteral("outside")), 0);
    // the move cleared the old cells
    EXPECT_EQ(a->x, 40 << 16);
    EXPECT_EQ(g_map.cell(30, 30, 0), 0);
    // With footprint 3 the alien placed at 40, 30 also covers 43, 33. The move cleared 30, 30.
    EXPECT_EQ(g_map.cell(43, 33, 0), a->id);
    EXPECT_EQ(g_shadowColor, GColor(0.5f, 0.25f, 0.125f, 1.0f));
}

TEST_F(ScriptTest, WorldBuiltinsGoThroughTheWorld)
{
    // Groups installs the carried-group layer that AddItem needs.
    Groups groups;
    // A wall record is taken and named "door", so WallFunc(door, …) finds it.
    const int32_t wallId = g_wallRecords.take();
    g_walls.insert(QStringLiteral("door"), wallId);
    ASSERT_TRUE(run(lines({
        "unit region = Create(Region, 2.9, 3, 4, 5)",
        "unit spawner = Create(Spawner, 300, 2)",
        "unit box = Create(Box)",
        "unit aid = Create(Aid)",
        "int range = 0",
        "slot onStart",
        "{",
        "  RegionFunc(region, troopers, 2)",
        "  RegionFunc(region, monsters, 1, 5)",
        "  RegionEnable(region, 0)",
        "  SpawnAddUnit(spawner, Zombie, 12)",
        "  range = SpawnAddRange(spawner, 1, 2)",
        "  WallFunc(door, 400, secret)",
        "  AddItem(box, aid)",
        "  AddItem(box, Stimpack)",
        "}",
    })));
    const QString region = QString::number(int32_t(number(QStringLiteral("region"))));
    const QString spawner = QString::number(int32_t(number(QStringLiteral("spawner"))));
    // Each Create reaches the world with its kind and value count, for example Region with four
    // values. AddItem with a kind name creates a new object, kind 59, after the region and spawner
    // calls. SpawnAddRange and WallFunc add nothing to the log.
    EXPECT_EQ(world.log, (QStringList{
                             QStringLiteral("create 64 4"),
                             QStringLiteral("create 15 2"),
                             QStringLiteral("create 36 0"),
                             QStringLiteral("create 58 0"),
                             QStringLiteral("watch %1 1 2 -1").arg(region),
                             QStringLiteral("watch %1 2 1 1").arg(region),
                             QStringLiteral("enable %1 0").arg(region),
                             QStringLiteral("spawn %1 3 12").arg(spawner),
                             QStringLiteral("create 59 0"),
                         }));
    EXPECT_EQ(number(QStringLiteral("range")), 0);
    // WallFunc sets the record directly, not through the world.
    EXPECT_FLOAT_EQ(g_wallRecords[wallId].health, 400.0f);
    EXPECT_EQ(g_wallRecords[wallId].hiddenArea, QStringLiteral("secret"));

    // The box carries the aid and the new stimpack.
    const WorldObject *box = objectById(int32_t(number(QStringLiteral("box"))));
    ASSERT_NE(box, nullptr);
    // The box's carriedGroup is the Group made by Groups::makeGroup.
    const Group *group = static_cast<const Group *>(objectById(box->carriedGroup));
    ASSERT_NE(group, nullptr);
    // The existing aid joins first, then the stimpack AddItem created.
    ASSERT_EQ(group->members.size(), 2u);
    EXPECT_EQ(group->members[0], int32_t(number(QStringLiteral("aid"))));
    EXPECT_EQ(objectById(group->members[1])->kind, 59);
}

TEST_F(ScriptTest, WallOpenAndClose)
{
    const int32_t wallId = g_wallRecords.take();
    g_walls.insert(QStringLiteral("gate"), wallId);
    ASSERT_TRUE(run(lines({"slot open", "{", "WallOpen(gate, 1, extra)", "}", "slot shut", "{",
                           "WallOpen(gate, 0)", "}"})));
    // The record is closed before any call; onStart is absent, so nothing ran at the start.
    EXPECT_EQ(g_wallRecords[wallId].closed, 1);
    // WallOpen with 1 opens the wall; the extra argument does not fail the call.
    ASSERT_TRUE(engine.callFunction(QStringLiteral("open")));
    EXPECT_EQ(g_wallRecords[wallId].closed, 0);
    ASSERT_TRUE(engine.callFunction(QStringLiteral("shut")));
    EXPECT_EQ(g_wallRecords[wallId].closed, 1);
}

TEST_F(ScriptTest, EffectsAreKeptButNeverComputedWith)
{
    const QStringList script = lines({
        "effect smoke",
        "int r = 0",
        "slot onStart",
        "{",
        "  smoke = Create(Smoke, Rand(5), 1, 2, 3, 4, 5, 6)",
        "  r = Rand(1000)",
        "  Remove(smoke)",
        "}",
    });
    // The same seed for both runs lets the draws of r be compared.
    g_randomState = 777;
    g_effectsOn = false;
    // With effects off, Create(Smoke) makes nothing and leaves smoke at 0. Rand(5) in its
    // arguments is still drawn.
    ASSERT_TRUE(run(script));
    const double withoutEffects = number(QStringLiteral("r"));
    // Remove on the 0 effect does nothing, so the world log stays empty.
    EXPECT_EQ(number(QStringLiteral("smoke")), 0);
    EXPECT_TRUE(world.log.isEmpty());

    g_randomState = 777;
    g_effectsOn = true;
    ASSERT_TRUE(run(script));
    g_effectsOn = false;
    // the same draws whether effects are made or not
    EXPECT_EQ(number(QStringLiteral("r")), withoutEffects);
    // TestWorld hands out effect ids counting up from lastEffect 100, so the first is 101.
    EXPECT_EQ(number(QStringLiteral("smoke")), 101);
    // The seven values are Rand(5) and the six numbers.
    EXPECT_EQ(world.log, (QStringList{QStringLiteral("effect 16 7"), QStringLiteral("remove effect 101")}));

    // Comparing an effect is an error on the if line, 3.
    EXPECT_FALSE(run(lines({"effect e", "slot onStart", "{", "if (e == 0)", "endif", "}"})));
    EXPECT_EQ(engine.errorLine(), 3);
    EXPECT_FALSE(run(lines({"int n = Create(Crater, 1, 2, 3)"})));
    EXPECT_EQ(engine.errorLine(), 0);
}

TEST_F(ScriptTest, MessagesWaitOnlyWithEffects)
{
    g_effectsOn = true;
    // g_effectsOn is on only during the start. Of the two messages, only one is left waiting in
    // the engine.
    ASSERT_TRUE(run(lines({"slot onStart", "{", "Message(3, 100)", "Message(4)", "}"})));
    g_effectsOn = false;
    EXPECT_EQ(engine.messageCount(), 1);
    EXPECT_TRUE(tickAt(99));
    EXPECT_EQ(engine.messageCount(), 1);
    // At 100 the waiting message is due and leaves the count.
    EXPECT_TRUE(tickAt(100));
    EXPECT_EQ(engine.messageCount(), 0);
}

TEST_F(ScriptTest, MissingLayersAreErrorsNotCrashes)
{
    // Without world or game layers, each built-in needing one must fail its line instead of
    // dereferencing null.
    engine.setWorld(nullptr);
    engine.setGame(nullptr);
    const struct {
        const char *call;
    } cases[] = {{"Create(Alien)"}, {"Dif()"}, {"Players()"}, {"Trooper(1)"}, {"Win(1)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_FALSE(run(QStringList{QStringLiteral("slot onStart"), QStringLiteral("{"), QLatin1String(c.call),
                                     QStringLiteral("}")}));
        EXPECT_EQ(engine.errorLine(), 2);
    }
    // AddItem without carried groups
    engine.setWorld(&world);
    EXPECT_FALSE(run(lines({"unit b = Create(Box)", "slot onStart", "{", "AddItem(b, Aid)", "}"})));
    EXPECT_EQ(engine.errorLine(), 3);
}

TEST_F(ScriptTest, ClearResetsEverything)
{
    // deep is connected three ways: to the alien's death, to the timer and as a single call. A
    // failure leaves all three pending.
    ASSERT_TRUE(run(lines({
        "timer t",
        "slot deep",
        "{",
        "  while (1)",
        "  {",
        "    if (1)",
        "      int x = 1 / 0",
        "    endif",
        "  }",
        "}",
        "slot onStart",
        "{",
        "  Connect(Create(Alien), death, deep)",
        "  Connect(t, timeout, deep)",
        "  StartTimer(t, 10)",
        "  SingleCall(deep, 10)",
        "}",
    })));
    // The failure happens with a loop, an if and an event open. clear() must drop all of them.
    objectById(g_allObjects.head)->die(nullptr); // fails inside a loop inside an event
    ASSERT_TRUE(engine.abortRequested());
    engine.clear();
    EXPECT_FALSE(engine.abortRequested());
    EXPECT_EQ(engine.singleCallCount(), 0);
    // Zero here, not one: clear() drops the global scope as well.
    EXPECT_EQ(engine.scopeDepth(), 0);

    // A new script starts with no loop, no return flag and no event.
    game.errors.clear();
    EXPECT_FALSE(run(lines({"int s = 5", "slot onStart", "{", "s = Sender() + Param(0)", "break", "}"})));
    EXPECT_EQ(engine.errorLine(), 4);
    ASSERT_TRUE(run(lines({"int s = 5", "int n = 0", "slot onStart", "{", "s = Sender() + Param(0)",
                           "while (n < 3)", "n++", "}"})));
    // Sender() and Param(0) both give 0 outside an event, so s becomes 0.
    EXPECT_EQ(number(QStringLiteral("s")), 0);
    EXPECT_EQ(number(QStringLiteral("n")), 3);
    // The cleared timer and single call would run deep again. The tick succeeds because neither
    // survived.
    EXPECT_TRUE(tickAt(1000)); // the old timer and single call are gone
}

// Ends the game from inside the script, as a careless controller would.
class ClearingGame : public TestGame {
public:
    // Keeps the engine so requestEnd can clear it while a script call is still running.
    explicit ClearingGame(ScriptEngine &engine) : m_engine(engine) {}
    void requestEnd(int32_t result) override
    {
        // Records the result before clearing, so the test can check it.
        TestGame::requestEnd(result);
        // clear() is called from inside Win(). The engine must hold it until the running call has
        // unwound.
        m_engine.clear();
    }

private:
    ScriptEngine &m_engine;
};

TEST_F(ScriptTest, ClearWhileRunningWaitsForTheUnwind)
{
    // Replaces the fixture's game, so Win reaches ClearingGame::requestEnd.
    ClearingGame clearing(engine);
    engine.setGame(&clearing);
    ASSERT_TRUE(run(lines({
        "int n = 0",
        "timer t",
        "slot end",
        "{",
        "  while (1)",
        "  {",
        "    n++",
        "    Win(2)",
        "  }",
        "}",
        "slot onStart",
        "{",
        "  Connect(t, timeout, end)",
        "  StartTimer(t, 10)",
        "}",
    })));
    // The timer call never ends by itself. The clear after the first Win stops the loop, and the
    // tick reports that no script remains.
    EXPECT_FALSE(tickAt(100));
    // Only one Win ran: the loop did not take a second pass after the clear.
    EXPECT_EQ(clearing.ends, std::vector<int32_t>{2});
    EXPECT_FALSE(engine.loaded()); // cleared once the call had returned
    EXPECT_FALSE(engine.abortRequested());
    // A clear that ends a call shows no error to the game.
    EXPECT_TRUE(clearing.errors.isEmpty());
    // clearing is destroyed at the end of this body, before the fixture's teardown. The engine is
    // pointed back at the fixture's game first.
    engine.setGame(&game);
}

} // namespace
