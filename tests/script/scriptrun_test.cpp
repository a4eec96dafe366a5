// A script using every statement kind and every built-in, run tick by tick on
// a headless world to its known end: a defeat at game time 3000 (120 ticks).

#include "script_fixture.h"

#include "world/digest.h"
#include "world/mapground.h"
#include "world/tick.h"

using namespace scripttest;

namespace {

// The count slot runs inside onStart and gives evens 4: odd i continue past the count, so i = 2,
// 4, 6 and 8 add one each, and i = 10 breaks before adding. The clock calls second every 1000 ms,
// and at seconds == 3 it stops itself and calls Win(2), the end the run waits for. In early,
// seconds-- then seconds++ leave the count as it was.
const char *const EveryBuiltin = R"(// every statement kind and every built-in
timer clock
unit region
unit spawner
unit crate
unit alien
effect puff
int seconds = 0
int entered = 0
int deaths = 0
int evens = 0
float speed = 2.5
string note
slot onStart
{
  region = Create(Region, 5, 5, 4, 4)
  RegionFunc(region, troopers, Players(), 1)
  RegionEnable(region, 1)
  Connect(region, in, inside)
  spawner = Create(Spawner, 500, 2)
  SpawnAddUnit(spawner, Zombie, 3)
  SpawnAddRange(spawner, 1, 2)
  crate = Create(Box)
  AddItem(crate, Aid)
  if (CanPlaceGround(30, 30, 4))
    Place(crate, 30, 30)
  endif
  alien = Create(Alien)
  SetUnitRange(alien, 1)
  SetUnitVelocity(alien, speed * 2)
  SetUnitAngle(alien, 45)
  SetUnitHealth(alien, 40 * Dif())
  SetUnitMass(alien, 80)
  SetUnitExp(alien, 8)
  SetUnitDamage(alien, 6)
  SetUnitColor(alien, 1, 0.4, 0.4, 1)
  if (CanPlaceFly(MapWidth() / 2, MapHeight() / 2, 1) == 0)
    return
  elif (Trooper(1) != 0)
    Place(alien, MapWidth() / 2, MapHeight() / 2)
  else
    Win(1)
  endif
  Connect(alien, death, alienDead)
  WallFunc(door, 100, secret)
  WallOpen(door, 0)
  SetShadow(0.5, 0.5, 0.6)
  puff = Create(Smoke, 1, 2, 3, 4, 5, 6, 7)
  Message(1, 500)
  Connect(clock, timeout, second)
  StartTimer(clock, 1000)
  SingleCall(early, 100)
  count
}
slot count
{
  int i = 0
  while (i < 10)
  {
    i++
    int half = i / 2
    if (half * 2 != i)
      continue
    endif
    if (i > 8)
      break
    endif
    evens = evens + 1
  }
}
slot early
{
  Remove(puff)
  seconds--
  seconds++
}
slot inside
{
  entered = entered + 1 + Param(0)
}
slot alienDead
{
  deaths = deaths + (Sender() == Param(0))
  unit dead = Sender()
  Remove(dead)
  alien = Create(Alien)
  Place(alien, Rand(10) + 20, 20)
}
slot second
{
  seconds++
  if (seconds == 3)
    StopTimer(clock)
    Win(2)
  endif
}
)";

// The frame count, the game time and the world digest at the end of one play, which the test
// compares across runs.
struct RunResult {
    int32_t frames = 0;
    int32_t gameTime = 0;
    uint64_t digest = 0;
};

class ScriptRun : public ScriptTest {
protected:
    // A fresh world, the script started, then ticks as the controller runs
    // them (clocks, script, object updates) until the end request.
    RunResult play(bool effects)
    {
        // Each play builds its own world, so every run in the test starts from the same state.
        WorldHarness local(64, 48, 4242);
        Groups groups;
        Soldier *soldier = new Soldier;
        soldier->setPosition(6 << 16, 6 << 16);
        game.soldiers = {soldier->id};
        // Ends are cleared so that the loop below starts; Win from the script adds to them.
        game.ends.clear();
        game.level = 1;
        // The wall is registered under "door" so that the script's WallFunc(door, ...) and
        // WallOpen(door, 0) find it.
        const int32_t wallId = g_wallRecords.take();
        g_walls.insert(QStringLiteral("door"), wallId);

        // The flag is on only for this play and is reset after the loop, so later runs and tests
        // see it off.
        g_effectsOn = effects;
        EXPECT_TRUE(engine.start(QString::fromUtf8(EveryBuiltin))) << engine.errorText().toStdString();
        // evens is already 4 right after start, because onStart calls count directly.
        EXPECT_EQ(number(QStringLiteral("evens")), 4);

        RunResult result;
        // The loop stops at the first end request; 1000 frames bound a script that never ends.
        while (game.ends.empty() && result.frames < 1000) {
            ++result.frames;
            WorldTick step;
            // The script ticks before the object updates; a false return ends the world tick
            // there, which breaks the loop below.
            step.beforeUpdates = [&] {
                if (!engine.tick())
                    return false;
                // At frame 40 the region reports an entry and the alien dies, so inside and
                // alienDead each run once, which gives entered 1 and deaths 1 below.
                if (result.frames == 40) {
                    // the world raises its events
                    emitEvent(int32_t(number(QStringLiteral("region"))), QStringLiteral("in"), nullptr, nullptr);
                    objectById(int32_t(number(QStringLiteral("alien"))))->die(nullptr);
                }
                return true;
            };
            if (runWorldTick(step) == TickEnd::BeforeUpdates)
                break;
            EXPECT_FALSE(engine.abortRequested());
        }
        g_effectsOn = false;
        EXPECT_EQ(number(QStringLiteral("entered")), 1);
        EXPECT_EQ(number(QStringLiteral("deaths")), 1);
        EXPECT_TRUE(engine.errorText().isEmpty());
        result.gameTime = g_gameTime;
        result.digest = worldDigest();
        // The engine is cleared so that the next play starts the script from nothing.
        engine.clear();
        return result;
    }
};

// With the clock timing out at 1000, 2000 and 3000 ms, Win(2) comes at game time 3000, reached in
// 120 frames of 25 each.
TEST_F(ScriptRun, EveryStatementAndBuiltinRunsToItsEnd)
{
    const RunResult first = play(false);
    EXPECT_EQ(game.ends, std::vector<int32_t>{2});
    EXPECT_EQ(first.frames, 120);
    EXPECT_EQ(first.gameTime, 3000);
    EXPECT_TRUE(game.errors.isEmpty());

    // The same run again, and with effects made: the same world.
    const RunResult again = play(false);
    EXPECT_EQ(again.frames, 120);
    EXPECT_EQ(again.digest, first.digest);
    // With effects made the digest still matches, so drawing effects changes nothing the digest
    // covers.
    const RunResult drawn = play(true);
    EXPECT_EQ(drawn.frames, 120);
    EXPECT_EQ(drawn.digest, first.digest);
}

} // namespace
