/*
 * Exercises the sound layer against OpenAL Soft. Each test creates a SoundSystem that becomes the
 * global soundSystem. SoundBuffer loads a file into one OpenAL buffer, and Sound either plays such
 * a buffer or streams an Ogg Vorbis file through a ring of Sound::RingSlots queued buffers. The
 * tests call update() repeatedly, because the expected refills, fade steps and deletion of
 * finished fire-and-forget effects are observed after it. Fades read time from a ManualClock, but
 * playback runs in real time, so runUpdates polls with short sleeps. Expected buffer sizes come
 * from decoding the same file independently with vorbisfile, and the capture cases send output to
 * a wave file to measure its loudness.
 */
#include "engine/application.h"
#include "engine/clock.h"
#include "engine/pak.h"
#include "engine/sound.h"
#include "tests/engine/sound_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using testsupport::runFile;
using testsupport::writeFile;

namespace {

// A source name of 0 never reaches alGetSourcei and yields 0, which the step tables use to mean
// "no source".
ALint sourceState(ALuint source)
{
    ALint state = 0;
    if (source)
        alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

ALint queuedBuffers(ALuint source)
{
    ALint queued = 0;
    if (source)
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    return queued;
}

float sourceGain(ALuint source)
{
    // -1 lies outside the gains the tests expect, so a missing source fails any gain check.
    ALfloat gain = -1.0f;
    if (source)
        alGetSourcef(source, AL_GAIN, &gain);
    return gain;
}

ALint bufferValue(ALuint buffer, ALenum what)
{
    // -1 remains only if alGetBufferi leaves the value unwritten.
    ALint value = -1;
    alGetBufferi(buffer, what, &value);
    return value;
}

// Calls update() about once per millisecond of real time (OpenAL plays in
// real time) until done() holds or ms have passed; check() runs after each.
void runUpdates(SoundSystem &system, int ms, const std::function<bool()> &done = {},
                const std::function<void()> &check = {})
{
    // The deadline is measured on the steady clock, so the ManualClock used by the fade tests has
    // no effect on how long this loop runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        system.update();
        if (check)
            check();
        // check runs before done, so it also sees the state after the final update.
        if (done && done())
            return;
        // Sleeping 1 ms keeps the loop from spinning; ms 3000 gives at most about 3000 updates.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The generated test sounds come from the game archive; each case runs with
// OpenAL Soft's null output.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test sounds, such as sound/test/mono.ogg, are entries of pak0.pak in the run folder.
        ASSERT_TRUE(openPak(runFile("pak0.pak")));
        system = std::make_unique<SoundSystem>();
        ASSERT_TRUE(system->hasDevice());
        // Constructing the system must register it globally; TearDown checks that destroying it
        // clears the registration again.
        ASSERT_EQ(soundSystem, system.get());
    }
    void TearDown() override
    {
        // The system is destroyed before the archives are closed.
        system.reset();
        EXPECT_EQ(soundSystem, nullptr);
        closeAllPaks();
    }

    std::unique_ptr<SoundSystem> system;
};

// The limit is 31 auto-deleting effects at once, across all buffers; after they end and are
// deleted, a new one plays.
TEST_F(SoundTest, ThirtyOneEffectsPlayTheThirtySecondIsRefused)
{
    const SoundBuffer shot("sound/test/mono.ogg");
    const SoundBuffer other("sound/test/stereo.ogg");
    ASSERT_FALSE(shot.isEmpty());
    EXPECT_EQ(system->playSound(SoundBuffer(), 1.0f), nullptr) << "an empty buffer plays nothing";

    std::vector<Sound *> played;
    for (int i = 0; i < 31; ++i) {
        Sound *sound = system->playSound(shot, 0.5f);
        ASSERT_NE(sound, nullptr) << i;
        EXPECT_EQ(sourceState(sound->source()), AL_PLAYING) << i;
        EXPECT_FLOAT_EQ(sourceGain(sound->source()), 0.5f);
        EXPECT_TRUE(sound->autoDelete());
        played.push_back(sound);
    }
    EXPECT_EQ(system->playSound(shot, 0.5f), nullptr);
    EXPECT_EQ(system->playSound(other, 0.5f), nullptr) << "the limit counts every buffer sound";
    // countUsing counts the live sounds that play a given buffer.
    EXPECT_EQ(system->countUsing(shot), 31);
    EXPECT_EQ(system->countUsing(other), 0);
    EXPECT_TRUE(system->findUsing(shot) == *played.back()) << "the most recently added one";
    EXPECT_TRUE(system->findUsing(other).isNull());

    // Half a second of sound: they end and delete themselves.
    runUpdates(*system, 3000, [&] { return system->countUsing(shot) == 0; });
    EXPECT_EQ(system->countUsing(shot), 0);
    // A soundCount of 0 means no Sound of any kind remains, not only those on this buffer.
    EXPECT_EQ(system->soundCount(), 0);
    EXPECT_NE(system->playSound(shot, 1.0f), nullptr);
}

// A file written into the working folder, decoded independently for the
// expected size; or a generated test sound read from the archive.
struct LoadCase {
    const char *name;
    const char *path;
    // When make is set, the generated file is written under path and is also the file decoded
    // independently.
    QByteArray (*make)(); // null: the file comes from the archive
    // This is the expected return of SoundBuffer::load. A case may return true yet leave the
    // buffer empty, as the wave case does.
    bool loads;
    int channels; // 0: empty buffer
    // The expected AL_FREQUENCY, which is the file's own sample rate.
    int rate = 44100;
};

// 88200 stereo frames are two seconds at 44100 Hz. Keeping three fifths of the bytes drops the
// later pages, and the buffer must hold exactly what vorbisfile still decodes from the cut file.
QByteArray cutStereo()
{
    const QByteArray file = soundfixture::encodeTone(2, 88200);
    return file.left(file.size() * 3 / 5);
}
QByteArray inflatedMono()
{
    // One second of mono whose last granule position is raised by 441000 frames, ten more seconds
    // at 44100 Hz than the file actually holds.
    return soundfixture::inflateLastGranule(soundfixture::encodeTone(1, 44100), 441000);
}
QByteArray threeChannels()
{
    // The case expects load to fail for three channels and the buffer to stay empty.
    return soundfixture::encodeTone(3, 44100);
}
QByteArray stereoAt48000()
{
    return soundfixture::encodeTone(2, 48000, false, 48000);
}
QByteArray monoAt22050()
{
    return soundfixture::encodeTone(1, 22050, false, 22050);
}

class BufferLoad : public SoundTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(BufferLoad, HoldsExactlyTheDecodedSamples)
{
    const LoadCase c = GetParam();
    QString independent = QStringLiteral("independent.ogg");
    // Generated files are read by both load and the independent decoder. Archive entries are first
    // copied to independent.ogg, because ov_fopen reads only real files.
    if (c.make) {
        writeFile(c.path, c.make());
        independent = c.path;
    } else {
        QByteArray entry;
        if (readGameFile(c.path, entry))
            writeFile(independent, entry);
    }

    SoundBuffer buffer;
    EXPECT_EQ(buffer.load(c.path), c.loads);
    // Cases that expect channels 0 only check that the buffer is empty.
    if (!c.channels) {
        EXPECT_TRUE(buffer.isEmpty());
        return;
    }
    ASSERT_FALSE(buffer.isEmpty());
    EXPECT_EQ(bufferValue(buffer.id(), AL_CHANNELS), c.channels);
    // Every loaded case must hold 16-bit samples, matching the 16-bit output that decodedBytes
    // asks vorbisfile for.
    EXPECT_EQ(bufferValue(buffer.id(), AL_BITS), 16);
    // Played at the file's own rate: OpenAL resamples, the pitch stays.
    EXPECT_EQ(bufferValue(buffer.id(), AL_FREQUENCY), c.rate);
    // For the cut and inflated files, this counts what the damaged file really holds, not what it
    // claims.
    const qint64 expected = soundfixture::decodedBytes(independent);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(bufferValue(buffer.id(), AL_SIZE), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BufferLoad,
    ::testing::Values(LoadCase{"mono", "sound/test/mono.ogg", nullptr, true, 1},
                      LoadCase{"stereo", "sound/test/stereo.ogg", nullptr, true, 2},
                      LoadCase{"truncated", "cut.ogg", cutStereo, true, 2},
                      LoadCase{"claimsMoreThanItHolds", "inflated.ogg", inflatedMono, true, 1},
                      LoadCase{"threeChannels", "three.ogg", threeChannels, false, 0},
                      LoadCase{"stereoAt48000", "fast.ogg", stereoAt48000, true, 2, 48000},
                      LoadCase{"monoAt22050", "slow.ogg", monoAt22050, true, 1, 22050},
                      LoadCase{"waveLoadsEmpty", "sound/test/mono.wav", nullptr, true, 0},
                      LoadCase{"otherSuffix", "sound/test/mono.mp3", nullptr, false, 0},
                      LoadCase{"missing", "sound/test/none.ogg", nullptr, false, 0}),
    [](const ::testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

TEST_F(SoundTest, ReplayingAStoppedBufferSoundPlaysItOnce)
{
    Sound sound(SoundBuffer("sound/test/stereo.ogg"));
    for (int i = 0; i < 3; ++i) {
        sound.play();
        EXPECT_EQ(sourceState(sound.source()), AL_PLAYING);
        sound.stop();
        EXPECT_EQ(sourceState(sound.source()), AL_STOPPED);
    }
    sound.play();
    EXPECT_EQ(sourceState(sound.source()), AL_PLAYING);
    // After three play/stop rounds, the source must still have exactly one buffer queued, not one
    // per play.
    EXPECT_EQ(queuedBuffers(sound.source()), 1);

    Sound wave(SoundBuffer("sound/test/mono.wav"));
    // The wave file loads as an empty buffer, so a Sound on it is invalid and play() creates no
    // source.
    EXPECT_FALSE(wave.isValid());
    wave.play();
    EXPECT_EQ(wave.source(), 0u) << "an empty buffer plays nothing";
}

// open -> play -> pause -> play -> stop -> play -> close, from the archive
// (through a temporary file) and from a loose file.
class StreamStates : public SoundTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StreamStates, FollowTheStateWord)
{
    QString path = QStringLiteral("sound/test/stereo.ogg");
    // With the parameter true, the archive entry is copied to loose.ogg and streamed from the
    // working folder.
    if (GetParam()) {
        QByteArray entry;
        ASSERT_TRUE(readPakFile(path, entry));
        path = QStringLiteral("loose.ogg");
        writeFile(path, entry);
    }
    // The second argument false opens a stream rather than a buffer sound, which the counts below
    // confirm.
    Sound music(path, false);
    ASSERT_TRUE(music.isValid());
    EXPECT_FALSE(music.isBufferSound());
    EXPECT_EQ(system->streamSoundCount(), 1);

    struct Step {
        const char *action;
        Sound::StreamState state;
        ALint sourceState; // 0: no source
    };
    // Each step names an action, the stream state expected after that action and one update(), and
    // the source state. stop and close release the source, and play after close stays Closed.
    const Step steps[] = {
        {"open", Sound::Stopped, 0},      {"play", Sound::Playing, AL_PLAYING}, {"pause", Sound::Paused, AL_PAUSED},
        {"play", Sound::Playing, AL_PLAYING}, {"stop", Sound::Stopped, 0},     {"play", Sound::Playing, AL_PLAYING},
        {"close", Sound::Closed, 0},      {"play", Sound::Closed, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.action);
        const QByteArray action(step.action);
        if (action == "play")
            music.play();
        else if (action == "pause")
            music.pause();
        else if (action == "stop")
            music.stop();
        else if (action == "close")
            music.close();
        system->update();

        // The low two bits of stateWord must carry the same state as streamState().
        EXPECT_EQ(music.stateWord() & 3u, quint32(step.state));
        EXPECT_EQ(music.streamState(), step.state);
        EXPECT_LT(music.nextSlot(), Sound::RingSlots);
        EXPECT_EQ(sourceState(music.source()), step.sourceState);
        EXPECT_EQ(music.isValid(), step.state != Sound::Closed);
        // While a source exists, between 1 and RingSlots buffers must be queued.
        if (step.sourceState) {
            EXPECT_GE(queuedBuffers(music.source()), 1);
            EXPECT_LE(queuedBuffers(music.source()), Sound::RingSlots);
        }
    }
    EXPECT_FALSE(Sound("sound/test/stereo.wav", false).isValid()) << "streams are Ogg Vorbis only";
    EXPECT_FALSE(Sound("sound/test/none.ogg", false).isValid());
}

INSTANTIATE_TEST_SUITE_P(Sources, StreamStates, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "looseFile" : "archiveEntry");
                         });

// Streams in real time: a short file loops through three of its lengths, a
// long one streams on past the ring; the source never runs dry and never
// holds more than the ring.
struct StreamCase {
    const char *name;
    const char *path;
    int ms;
    // Wraps are counted as drops in the file time of the latest filled slot.
    int minWraps;
    int maxWraps;
    double minStreamTime; // seconds of the file reached by the decoder
};

class StreamPlay : public SoundTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamPlay, KeepsPlayingWithAtMostTheRingQueued)
{
    const StreamCase c = GetParam();
    Sound music(c.path, false);
    ASSERT_TRUE(music.isValid());
    music.play();

    int wraps = 0;
    double last = 0.0;
    double furthest = 0.0;
    int dry = 0;
    int overfull = 0;
    runUpdates(*system, c.ms, {}, [&] {
        if (sourceState(music.source()) != AL_PLAYING || music.streamState() != Sound::Playing)
            ++dry;
        if (queuedBuffers(music.source()) > Sound::RingSlots)
            ++overfull;
        // The slot before nextSlot is the latest one filled. Adding RingSlots - 1 before the
        // modulo steps back with wraparound, so nextSlot 0 gives slot RingSlots - 1.
        const double t = music.slotTime((music.nextSlot() + Sound::RingSlots - 1) % Sound::RingSlots);
        // A time lower than the previous one means the decoder went back to the start of the file,
        // counted as one wrap.
        if (t < last)
            ++wraps;
        last = t;
        furthest = std::max(furthest, t);
    });
    EXPECT_EQ(dry, 0);
    EXPECT_EQ(overfull, 0);
    EXPECT_GE(wraps, c.minWraps);
    EXPECT_LE(wraps, c.maxWraps);
    EXPECT_GE(furthest, c.minStreamTime);
}

// The short file must wrap at least 3 times in 1.7 s and reach 0.4 s of its time. The long file
// must not wrap in 1.5 s and must be decoded at least 1.5 s in.
INSTANTIATE_TEST_SUITE_P(Files, StreamPlay,
                         ::testing::Values(StreamCase{"shortLoops", "sound/test/mono.ogg", 1700, 3, 100, 0.4},
                                           StreamCase{"longStreamsPastTheRing", "sound/test/long.ogg", 1500, 0, 0, 1.5}),
                         [](const ::testing::TestParamInfo<StreamCase> &info) { return std::string(info.param.name); });

TEST_F(SoundTest, StreamWithoutSamplesStops)
{
    // Zero frames and headersOnly produce a file with the three header packets and no audio.
    writeFile("empty.ogg", soundfixture::encodeTone(2, 0, true));
    Sound music("empty.ogg", false);
    ASSERT_TRUE(music.isValid()) << "the headers alone open";
    music.play();
    // No real-time wait is needed, since there are no samples to play.
    for (int i = 0; i < 20; ++i)
        system->update();
    EXPECT_EQ(music.streamState(), Sound::Stopped);
    EXPECT_EQ(music.source(), 0u);
}

// Fades run on the injected clock.
class Fades : public SoundTest, public ::testing::WithParamInterface<float> {};

TEST_P(Fades, RiseToTheVolumeAndFallToAStop)
{
    const float volume = GetParam();
    // The clock starts at 5000 ms, which play() must record as startTime.
    ManualClock clock(5000);
    Sound music("sound/test/long.ogg", false);
    music.setVolume(volume);

    struct Step {
        int advanceMs;
        float gain; // in units of the volume
    };
    music.play(2000);
    EXPECT_TRUE(music.isFading());
    EXPECT_EQ(music.startTime(), 5000);
    // The expected gain rises linearly with elapsed time over 2000 ms: 0.25 at 500 ms, 0.5 at
    // 1000, 0.9995 at 1999, and 1.0 from 2000 on. Each value is scaled by the volume.
    for (const Step &step : {Step{0, 0.0f}, Step{500, 0.25f}, Step{500, 0.5f}, Step{999, 0.9995f}, Step{1, 1.0f},
                             Step{1000, 1.0f}}) {
        clock.advance(step.advanceMs);
        system->update();
        EXPECT_NEAR(sourceGain(music.source()), step.gain * volume, 0.002f) << clock.now();
    }
    EXPECT_FALSE(music.isFading());

    // A 1000 ms fade-out is at half the volume after 500 ms. At 1000 ms the stream is Stopped and
    // its source is released.
    music.stop(1000);
    clock.advance(500);
    system->update();
    EXPECT_NEAR(sourceGain(music.source()), 0.5f * volume, 0.01f);
    EXPECT_EQ(music.streamState(), Sound::Playing);
    clock.advance(500);
    system->update();
    EXPECT_EQ(music.streamState(), Sound::Stopped);
    EXPECT_EQ(music.source(), 0u);
    EXPECT_FALSE(music.isFading());

    // A new play after the fade-out starts at the volume again.
    music.play();
    EXPECT_FLOAT_EQ(sourceGain(music.source()), volume);
}

// Two volumes show that the fade targets the setVolume value rather than 1.0.
INSTANTIATE_TEST_SUITE_P(Volumes, Fades, ::testing::Values(1.0f, 0.4f));

TEST_F(SoundTest, PauseDropsEffectsAndResumesTheMusicThatWasWanted)
{
    ManualClock clock(100);
    Sound playing("sound/test/long.ogg", false);
    Sound stoppedBefore("sound/test/stereo.ogg", false);
    Sound startedDuring("sound/test/mono.ogg", false);
    Sound fadedDuring("sound/test/click.ogg", false);
    Sound pausedBefore("sound/test/long.ogg", false);
    playing.play();
    stoppedBefore.play();
    stoppedBefore.stop();
    fadedDuring.play();
    pausedBefore.play();
    pausedBefore.pause();

    const SoundBuffer fx("sound/test/mono.ogg");
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(system->playSound(fx, 1.0f), nullptr);
    // Unlike the playSound effects, held is owned by the test, so pausing stops it but does not
    // delete it.
    Sound held(fx);
    held.play();
    // Three fire-and-forget effects plus held make 4 users of fx.
    EXPECT_EQ(system->countUsing(fx), 4);
    system->update();
    // The ring position before pausing, to show that no refill happens while paused.
    const int slotBefore = playing.nextSlot();

    system->setPaused(true);
    EXPECT_TRUE(system->isPaused());
    EXPECT_EQ(system->countUsing(fx), 1) << "fire-and-forget effects are deleted";
    EXPECT_EQ(sourceState(held.source()), AL_STOPPED);
    EXPECT_EQ(playing.streamState(), Sound::Paused);
    EXPECT_EQ(sourceState(playing.source()), AL_PAUSED);

    // Started during the pause, it must stay silent until resume and then play with a fade that
    // starts from gain 0.
    startedDuring.play(1500);
    EXPECT_NE(sourceState(startedDuring.source()), AL_PLAYING) << "nothing sounds while paused";
    fadedDuring.stop(500);
    EXPECT_EQ(fadedDuring.streamState(), Sound::Stopped) << "a fade-out during the pause ends at once";
    // Time passes and update() runs, but a paused stream must not advance its ring.
    clock.advance(300);
    system->update();
    EXPECT_EQ(playing.nextSlot(), slotBefore) << "no refill while paused";

    // Resume restarts only the streams that were playing when the pause began, plus the one
    // started during it. Streams stopped or paused beforehand keep their state.
    system->setPaused(false);
    EXPECT_EQ(playing.streamState(), Sound::Playing);
    EXPECT_EQ(sourceState(playing.source()), AL_PLAYING);
    EXPECT_EQ(playing.nextSlot(), slotBefore) << "the music goes on where it stopped";
    EXPECT_EQ(startedDuring.streamState(), Sound::Playing);
    EXPECT_EQ(sourceState(startedDuring.source()), AL_PLAYING);
    EXPECT_TRUE(startedDuring.isFading());
    EXPECT_FLOAT_EQ(sourceGain(startedDuring.source()), 0.0f);
    EXPECT_EQ(stoppedBefore.streamState(), Sound::Stopped);
    EXPECT_EQ(stoppedBefore.source(), 0u);
    EXPECT_EQ(fadedDuring.streamState(), Sound::Stopped);
    EXPECT_EQ(pausedBefore.streamState(), Sound::Paused);
    EXPECT_EQ(sourceState(held.source()), AL_STOPPED) << "effects do not come back";
}

TEST_F(SoundTest, MasterVolumeIsTheListenerGain)
{
    // The volume before any call is 1.0.
    EXPECT_FLOAT_EQ(system->masterVolume(), 1.0f);
    system->setMasterVolume(0.25f);
    EXPECT_FLOAT_EQ(system->masterVolume(), 0.25f);
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.25f);
}

TEST_F(SoundTest, HandlesShareOneSoundAndTheLastOneFreesIt)
{
    Sound copy;
    {
        Sound music("sound/test/stereo.ogg", false);
        music.play();
        // After assignment both handles share one sound, so they compare equal.
        copy = music;
        EXPECT_TRUE(copy == music);
    }
    EXPECT_EQ(copy.streamState(), Sound::Playing) << "a copy keeps the sound playing";
    EXPECT_EQ(system->streamSoundCount(), 1);
    const ALuint source = copy.source();
    // Dropping the last handle destroys the sound. The saved source name must no longer be an
    // OpenAL source.
    copy = Sound();
    EXPECT_EQ(system->soundCount(), 0);
    EXPECT_FALSE(alIsSource(source));
}

// Buffers loaded under a sound system that has been shut down are empty under
// the next one: their names belonged to the old device and may be handed out
// again for other sounds.
TEST_F(SoundTest, BuffersOfAShutDownSystemStayEmptyUnderTheNextOne)
{
    SoundBuffer old("sound/test/mono.ogg");
    Sound held(old);
    ASSERT_FALSE(old.isEmpty());
    // Destroying the system must empty the buffer even though a handle and a Sound still hold it.
    system.reset();
    EXPECT_TRUE(old.isEmpty());
    system = std::make_unique<SoundSystem>();

    const SoundBuffer fresh("sound/test/stereo.ogg");
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_TRUE(old.isEmpty()) << "the old name may now be the fresh buffer's";
    EXPECT_EQ(system->playSound(old, 1.0f), nullptr);
    held.play();
    EXPECT_EQ(system->countUsing(fresh), 0) << "the held sound plays nothing";
    EXPECT_EQ(sourceState(held.source()), 0);

    // Releasing the stale handles must not delete the fresh buffer, which may now use the same
    // name.
    old = SoundBuffer();
    held = Sound();
    EXPECT_TRUE(alIsBuffer(fresh.id())) << "releasing the old handles leaves the fresh buffer";
    Sound *sound = system->playSound(fresh, 1.0f);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sourceState(sound->source()), AL_PLAYING);
    EXPECT_EQ(bufferValue(fresh.id(), AL_CHANNELS), 2);
}

TEST(SoundNoDevice, EveryCallIsHarmless)
{
    // An unknown driver name leaves OpenAL Soft with no output device.
    setenv("ALSOFT_DRIVERS", "nosuchdriver", 1);
    // The log is static so that the lambda needs no capture.
    static QString log;
    const LogSink previous = setLogSink([](const QString &text) { log += text; });
    ASSERT_TRUE(openPak(runFile("pak0.pak")));
    {
        SoundSystem system;
        // The previous sink is restored right after construction, so only the device-open message
        // is captured.
        setLogSink(previous);
        EXPECT_FALSE(system.hasDevice());
        EXPECT_EQ(log, QStringLiteral("capture default audio device... fail\n"));
        // Without a device the master volume reads 0, and setting it changes nothing.
        EXPECT_EQ(system.masterVolume(), 0.0f);
        system.setMasterVolume(0.7f);
        EXPECT_EQ(system.masterVolume(), 0.0f);

        SoundBuffer effect("sound/test/mono.ogg");
        EXPECT_TRUE(effect.isEmpty());
        EXPECT_EQ(system.playSound(effect, 1.0f), nullptr);
        EXPECT_EQ(system.countUsing(effect), 0);
        EXPECT_TRUE(system.findUsing(effect).isNull());

        Sound music("sound/test/long.ogg", false);
        // A stream still opens without a device. The calls that follow must simply not fail, and
        // close must leave it invalid with no source.
        EXPECT_TRUE(music.isValid());
        music.play(1000);
        Sound held(effect);
        held.play();
        for (int i = 0; i < 10; ++i)
            system.update();
        system.setPaused(true);
        music.play();
        system.setPaused(false);
        music.pause();
        music.stop(500);
        system.update();
        music.stop();
        music.close();
        EXPECT_FALSE(music.isValid());
        EXPECT_EQ(music.source(), 0u);
    }
    closeAllPaks();
}

// One capture through OpenAL Soft's wave writer: what plays is heard.
struct CaptureCase {
    const char *name;
    const char *path;
    float master;
    bool loud;
};

// It does not derive from SoundTest, because the OpenAL environment must be set before the system
// is created.
class Capture : public ::testing::TestWithParam<CaptureCase> {};

// Largest RMS over 50 ms windows of a 16-bit or float wave file, 0..1.
double loudestWindow(const QByteArray &wav, qint64 &frames)
{
    // Returns -1 when the data is not RIFF/WAVE or has an unsupported format. frames stays 0 until
    // a usable data chunk is found.
    frames = 0;
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return -1.0;
    // Little-endian readers for 16-bit and 32-bit fields.
    const auto u16 = [&wav](int at) { return int(uchar(wav[at])) | int(uchar(wav[at + 1])) << 8; };
    const auto u32 = [&u16](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    int format = 0, channels = 0, bits = 0;
    // Chunks start after the 12-byte RIFF header.
    int at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        qint64 size = u32(at + 4);
        const int body = at + 8;
        // In the fmt chunk, the format tag is at offset 0, the channel count at 2 and the bits per
        // sample at 14.
        if (id == "fmt " && body + 16 <= wav.size()) {
            format = u16(body);
            channels = u16(body + 2);
            bits = u16(body + 14);
            // For the extensible format tag, the real format code is at offset 24 of the chunk
            // body.
            if (format == 0xfffe && body + 26 <= wav.size())
                format = u16(body + 24);
        } else if (id == "data") {
            // A data size of 0 is read as running to the end of the file; any size is then clipped
            // to the bytes present.
            size = std::min<qint64>(size ? size : wav.size(), wav.size() - body);
            const int bytesPerSample = bits / 8;
            // Only 16-bit integer PCM (1) and 32-bit float (3) are measured.
            if (channels < 1 || (format == 1 && bits != 16) || (format == 3 && bits != 32) || (format != 1 && format != 3))
                return -1.0;
            frames = size / (bytesPerSample * channels);
            // 2205 frames are 50 ms at 44100 Hz; the window counts samples across all channels.
            const qint64 window = 2205 * channels;
            const qint64 samples = frames * channels;
            double loudest = 0.0;
            // Only full windows count, so a partial tail is ignored.
            for (qint64 start = 0; start + window <= samples; start += window) {
                double sum = 0.0;
                for (qint64 i = start; i < start + window; ++i) {
                    const char *p = wav.constData() + body + i * bytesPerSample;
                    double v;
                    if (format == 1) {
                        // Signed 16-bit samples are scaled to -1..1.
                        v = qint16(quint16(uchar(p[0]) | uchar(p[1]) << 8)) / 32768.0;
                    } else {
                        float f;
                        std::memcpy(&f, p, 4);
                        v = f;
                    }
                    sum += v * v;
                }
                loudest = std::max(loudest, std::sqrt(sum / double(window)));
            }
            return loudest;
        }
        // Chunks are padded to an even size.
        at = body + int(size + (size & 1));
    }
    return -1.0;
}

TEST_P(Capture, PlayedSoundReachesTheOutput)
{
    const CaptureCase c = GetParam();
    const QString out = QDir::current().absoluteFilePath(QStringLiteral("capture.wav"));
    // The config forces 16-bit stereo at 44100 Hz and sends the wave backend's output to out.
    writeFile("alsoft.conf", QStringLiteral("[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                                            "[wave]\nfile = %1\n")
                                 .arg(out)
                                 .toLocal8Bit());
    setenv("ALSOFT_CONF", QFile::encodeName(QDir::current().absoluteFilePath("alsoft.conf")).constData(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    ASSERT_TRUE(openPak(runFile("pak0.pak")));
    {
        SoundSystem system;
        ASSERT_TRUE(system.hasDevice());
        system.setMasterVolume(c.master);
        const SoundBuffer buffer(c.path);
        ASSERT_FALSE(buffer.isEmpty());
        ASSERT_NE(system.playSound(buffer, 1.0f), nullptr);
        runUpdates(system, 2000, [&] { return system.countUsing(buffer) == 0; });
        EXPECT_EQ(system.countUsing(buffer), 0);
        // The device keeps writing for a while after the sound ends, before it is closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } // closing the device completes the file
    closeAllPaks();

    qint64 frames = 0;
    const double rms = loudestWindow(testsupport::readFile(out), frames);
    std::printf("capture %s: %lld frames, loudest 50 ms RMS %.4f\n", c.name, static_cast<long long>(frames), rms);
    ASSERT_GE(rms, 0.0) << "no readable wave file";
    // 22050 frames are half a second at 44100 Hz.
    EXPECT_GE(frames, 44100 / 2) << "the capture covers the sound";
    if (c.loud)
        EXPECT_GT(rms, 0.05);
    else
        EXPECT_LT(rms, 0.001);
}

// A tone at full master volume must be loud. A silent file, or a tone at master volume 0, must
// stay below 0.001 RMS.
INSTANTIATE_TEST_SUITE_P(Output, Capture,
                         ::testing::Values(CaptureCase{"tone", "sound/test/stereo.ogg", 1.0f, true},
                                           CaptureCase{"silenceFile", "sound/test/silence.ogg", 1.0f, false},
                                           CaptureCase{"masterVolumeZero", "sound/test/stereo.ogg", 0.0f, false}),
                         [](const ::testing::TestParamInfo<CaptureCase> &info) { return std::string(info.param.name); });

} // namespace
