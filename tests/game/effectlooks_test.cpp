// The looks of the effects (where blood, casings, sparks and smoke fly)
// in a game and in its replay: the replay shows what the player saw.

#include "tests/game/client_fixture.h"

#include "game/replayfile.h"
#include "world/effect.h"
#include "world/effectkinds.h"

#include <cstdlib>
#include <map>

using clienttest::ClientFixture;

namespace {

constexpr int RecordedFrames = 200;

// Every live effect, one line each in the update order: type, position,
// velocity, angle and colour. Only types in `only` when it is not empty.
QString effectLooks(int only = -1)
{
    QString text;
    for (Effect *e = effectById(g_effectList.first); e; e = effectById(e->nextEffect)) {
        if (only >= 0 && e->type != only)
            continue;
        text += QStringLiteral("%1 %2,%3 v %4,%5 a %6 c %7,%8,%9,%10\n")
                    .arg(e->type)
                    .arg(e->x)
                    .arg(e->y)
                    .arg(double(e->vx), 0, 'g', 9)
                    .arg(double(e->vy), 0, 'g', 9)
                    .arg(double(e->angle), 0, 'g', 9)
                    .arg(double(e->color.r), 0, 'g', 9)
                    .arg(double(e->color.g), 0, 'g', 9)
                    .arg(double(e->color.b), 0, 'g', 9)
                    .arg(double(e->color.a), 0, 'g', 9);
    }
    return text;
}

using Looks = std::map<int, QString>; // by frame: the effects after its tick

class EffectLooksTest : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        // The fixture's map with two creatures in the soldier's line of fire:
        // they bleed where the bullets strike and where they fall.
        testsupport::writeFile(QStringLiteral("maps/test.scr"),
                               "slot onStart\n"
                               "{\n"
                               "Place(Trooper(1), 26, 34)\n"
                               "unit a = Create(Alien)\n"
                               "Place(a, 36, 38)\n"
                               "unit b = Create(Alien)\n"
                               "Place(b, 24, 40)\n"
                               "}\n");
        client->effectsAllowed = true; // headless: effects are made, nothing is drawn
    }

    // The scripted game played live and recorded into "replays/last.zvr";
    // the effects' looks after every tick.
    Looks playLive(int only = -1)
    {
        Looks looks;
        clienttest::makeSetup(1);
        client->startLocalGame();
        EXPECT_TRUE(client->running);
        for (int i = 0; i < RecordedFrames && client->running; ++i) {
            clienttest::scriptedInput(*client, i);
            clock.advance(25);
            client->singleplayerStep();
            looks[client->frameCount] = effectLooks(only);
        }
        EXPECT_EQ(client->frameCount, RecordedFrames);
        client->stopGame(-1);
        return looks;
    }

    // The replay played at once with effects on (as when it is drawn).
    Looks replay(const QString &path, int only = -1)
    {
        Looks looks;
        client->timedRunFrame = [&looks, only](int frame) { looks[frame] = effectLooks(only); };
        EXPECT_TRUE(client->playReplay(path, true, true, false));
        client->timedRunFrame = nullptr;
        EXPECT_EQ(client->lastTimedRun().frames, RecordedFrames);
        return looks;
    }
};

// The frames that show effects of the type.
int framesShowing(const Looks &looks, int type)
{
    const QString line = QStringLiteral("%1 ").arg(type);
    int frames = 0;
    for (const auto &frame : looks)
        frames += frame.second.startsWith(line) || frame.second.contains(QLatin1Char('\n') + line) ? 1 : 0;
    return frames;
}

// Copies a replay with another seed in its header: the same commands.
void copyWithSeed(const QString &from, const QString &to, uint32_t seed)
{
    ReplayReader reader;
    ASSERT_EQ(reader.open(from), ReplayNoError);
    ReplayHeader header = reader.header();
    header.randomState = seed;
    ReplayWriter writer;
    ASSERT_TRUE(writer.open(to, header));
    CommandList commands;
    while (reader.readFrame(commands) == ReplayReader::Frame::Ok)
        ASSERT_TRUE(writer.writeFrame(commands));
    ASSERT_TRUE(writer.close());
}

TEST_F(EffectLooksTest, AReplayShowsTheEffectsOfTheGameItRecorded)
{
    const Looks live = playLive();
    EXPECT_GT(framesShowing(live, TypeGun), 10) << "casings";
    EXPECT_GT(framesShowing(live, TypeBlood), 10) << "blood";

    // Looks drawn elsewhere in between (menus, sounds, another game's
    // effects) must not reach the replay's.
    for (int i = 0; i < 1000; ++i)
        std::rand();
    const Looks first = replay(lastReplayPath());
    EXPECT_TRUE(first == live) << "the replay's effects differ from the live game's";

    const Looks second = replay(lastReplayPath());
    EXPECT_TRUE(second == live) << "a second playing shows other effects";
}

TEST_F(EffectLooksTest, AReplayOfAnotherSeedThrowsItsCasingsOtherwise)
{
    // The casings fly from the gun's side along the soldier's heading, which
    // the seed does not change without creatures: only the looks' own
    // generator turns them.
    testsupport::writeFile(QStringLiteral("maps/test.scr"), clienttest::testScript());
    playLive();
    copyWithSeed(lastReplayPath(), QStringLiteral("seed_a.zvr"), 1234);
    copyWithSeed(lastReplayPath(), QStringLiteral("seed_b.zvr"), 1235);

    const Looks a = replay(QStringLiteral("seed_a.zvr"), TypeGun);
    const Looks a2 = replay(QStringLiteral("seed_a.zvr"), TypeGun);
    const Looks b = replay(QStringLiteral("seed_b.zvr"), TypeGun);
    EXPECT_GT(framesShowing(a, TypeGun), 10);
    EXPECT_TRUE(a == a2);
    int differing = 0;
    for (const auto &frame : a)
        differing += frame.second != b.at(frame.first) ? 1 : 0;
    EXPECT_GT(differing, RecordedFrames / 4) << "the casings fly the same from two seeds";
}

} // namespace
