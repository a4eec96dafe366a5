#include "engine/sound.h"

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/console.h"
#include "engine/pak.h"
#include "engine/sounddecode.h"

#include <algorithm>
#include <memory>

SoundSystem *soundSystem = nullptr;

// ---------------------------------------------------------------------------
// SoundBuffer

struct SoundBuffer::Data {
    int ref = 1;
    ALuint id = 0;

    ~Data() { drop(); }
    void hold(ALuint name);
    void drop();
};

namespace {

// Every buffer that holds an OpenAL name: the sound system deletes them all
// when it closes its device, whose names a later device hands out again.
// Never freed, so that handles with static storage may still go at exit.
std::vector<SoundBuffer::Data *> &heldBuffers()
{
    static auto *held = new std::vector<SoundBuffer::Data *>;
    return *held;
}

} // namespace

void SoundBuffer::Data::hold(ALuint name)
{
    drop();
    id = name;
    heldBuffers().push_back(this);
}

void SoundBuffer::Data::drop()
{
    if (!id)
        return;
    alDeleteBuffers(1, &id);
    id = 0;
    std::vector<SoundBuffer::Data *> &held = heldBuffers();
    held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

SoundBuffer::SoundBuffer() : d(new Data) {}

SoundBuffer::SoundBuffer(const QString &fileName) : d(new Data)
{
    load(fileName);
}

SoundBuffer::SoundBuffer(const SoundBuffer &other) : d(other.d)
{
    ++d->ref;
}

SoundBuffer &SoundBuffer::operator=(const SoundBuffer &other)
{
    if (d != other.d) {
        ++other.d->ref;
        if (--d->ref == 0)
            delete d;
        d = other.d;
    }
    return *this;
}

SoundBuffer::~SoundBuffer()
{
    if (--d->ref == 0)
        delete d;
}

void SoundBuffer::clear()
{
    if (d->ref == 1 && d->id == 0)
        return;
    if (--d->ref == 0)
        delete d;
    d = new Data;
}

ALuint SoundBuffer::id() const
{
    return d->id;
}

void SoundBuffer::setData(ALenum format, const void *data, ALsizei size, ALsizei frequency)
{
    d->drop();
    alGetError();
    ALuint id = 0; // left untouched without a context
    alGenBuffers(1, &id);
    if (!id)
        return;
    alBufferData(id, format, data, size, frequency);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        return;
    }
    d->hold(id);
}

bool SoundBuffer::load(const QString &fileName)
{
    clear();
    if (fileName.endsWith(QLatin1String(".wav")))
        return true;
    if (!fileName.endsWith(QLatin1String(".ogg")))
        return false;
    DecodedSound decoded;
    const bool ok = loadGameFile(fileName, [&decoded](const QByteArray &bytes) { return decodeVorbis(bytes, decoded); });
    if (!ok)
        return false;
    setData(decoded.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, decoded.pcm.constData(),
            ALsizei(decoded.pcm.size()), ALsizei(decoded.rate));
    return true;
}

// ---------------------------------------------------------------------------
// Sound data

namespace {

struct Fade {
    qint64 lastStep = 0;
    float rate = 0.0f; // gain per millisecond, always >= 0
    bool out = false;
};

struct Stream {
    OggVorbis_File vf{};
    int channels = 0;
    ALsizei rate = Sound::SampleRate; // the file's own, set when it opens
    quint32 state = 0; // low two bits: Sound::StreamState; above: next ring slot
    SoundBuffer ring[Sound::RingSlots];
    double slotTimes[Sound::RingSlots] = {};
    // Samples came out since the last return to the start: a stream that
    // yields none stops instead of rewinding forever.
    bool decodedSinceRewind = false;

    int phase() const { return int(state & 3u); }
    int next() const { return int(state >> 2); }
    void set(int newPhase, int nextSlot) { state = quint32(newPhase) | (quint32(nextSlot) << 2); }
};

} // namespace

struct Sound::Data {
    int ref = 1;
    ALuint source = 0;
    bool isBufferSound = true;
    bool autoDelete = false;
    SoundBuffer buffer;
    std::unique_ptr<Stream> stream;
    std::unique_ptr<Fade> fade;
    float volume = 1.0f;
    qint64 startTime = 0;

    float gain = 1.0f;        // the gain last given to the source
    ALuint attachedBuffer = 0; // buffer set on the source of a buffer sound
    // Set by play, cleared by an immediate stop, the end of a fade-out, a
    // pause of this sound and close: which streams a system resume restarts.
    bool wantsToPlay = false;
    int pendingFadeMs = 0; // fade of a play() made while the system was paused
    Sound *owner = nullptr; // the handle playSound made, deleted when finished
    bool registered = false;

    explicit Data(bool bufferSound) : isBufferSound(bufferSound)
    {
        if (!bufferSound)
            stream.reset(new Stream);
        if (soundSystem)
            soundSystem->add(this);
    }
    ~Data();
};

namespace {

using Data = Sound::Data;

bool systemPaused()
{
    return soundSystem && soundSystem->isPaused();
}

bool valid(const Data *d)
{
    if (!d)
        return false;
    return d->isBufferSound ? !d->buffer.isEmpty() : d->stream->phase() != Sound::Closed;
}

ALint sourceState(const Data *d)
{
    ALint state = AL_STOPPED; // left untouched without a context
    if (d->source)
        alGetSourcei(d->source, AL_SOURCE_STATE, &state);
    return state;
}

void setGain(Data *d, float gain)
{
    d->gain = gain;
    if (d->source)
        alSourcef(d->source, AL_GAIN, gain);
}

void ensureSource(Data *d)
{
    if (d->source)
        return;
    ALuint source = 0; // left untouched without a context
    alGenSources(1, &source);
    d->source = source;
    d->attachedBuffer = 0;
    if (source)
        setGain(d, d->volume);
}

void deleteSource(Data *d)
{
    if (!d->source)
        return;
    alSourceStop(d->source);
    alSourcei(d->source, AL_BUFFER, 0);
    alDeleteSources(1, &d->source);
    d->source = 0;
    d->attachedBuffer = 0;
}

bool rewind(Stream &s)
{
    s.decodedSinceRewind = false;
    return ov_raw_seek(&s.vf, 0) == 0;
}

void stopNow(Data *d)
{
    d->wantsToPlay = false;
    d->pendingFadeMs = 0;
    if (!valid(d) || !d->source)
        return;
    d->fade.reset();
    alSourceStop(d->source);
    if (d->isBufferSound)
        return;
    // Back to the start with an empty queue; the next play makes a new source.
    deleteSource(d);
    d->stream->set(Sound::Stopped, 0);
    rewind(*d->stream);
}

// Decodes into the free ring slots and queues them; restarts the source after
// an underrun. Stops a stream that yields no samples or cannot return to its
// start.
void fillRing(Data *d)
{
    Stream &s = *d->stream;
    ALint processed = 0;
    alGetSourcei(d->source, AL_BUFFERS_PROCESSED, &processed);
    processed = std::clamp(processed, 0, int(Sound::RingSlots));
    if (processed > 0) {
        ALuint done[Sound::RingSlots];
        alSourceUnqueueBuffers(d->source, processed, done);
    }
    ALint queued = Sound::RingSlots;
    alGetSourcei(d->source, AL_BUFFERS_QUEUED, &queued);
    const int freePlaces = Sound::RingSlots - std::clamp(queued, 0, int(Sound::RingSlots));
    const ALenum format = s.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;

    char block[Sound::SlotBytes];
    bool dead = false;
    for (int i = 0; i < freePlaces && !dead; ++i) {
        const int slot = s.next();
        s.slotTimes[slot] = ov_time_tell(&s.vf);
        int bytes = 0;
        while (bytes < Sound::SlotBytes) {
            int got = 0;
            if (readVorbis(s.vf, block + bytes, Sound::SlotBytes - bytes, s.channels, got) == VorbisRead::Data) {
                bytes += got;
                s.decodedSinceRewind = true;
                continue;
            }
            // The end, or data that no longer decodes: loop to the start.
            if (!s.decodedSinceRewind || !rewind(s)) {
                dead = true;
                break;
            }
            if (bytes > 0)
                break; // the shorter last buffer goes out as it is
            s.slotTimes[slot] = ov_time_tell(&s.vf);
        }
        if (bytes == 0)
            break;
        s.ring[slot].setData(format, block, bytes, s.rate);
        const ALuint id = s.ring[slot].id();
        if (!id)
            break;
        alSourceQueueBuffers(d->source, 1, &id);
        s.set(Sound::Playing, (slot + 1) % Sound::RingSlots);
    }
    if (dead) {
        stopNow(d);
        return;
    }
    if (sourceState(d) != AL_PLAYING)
        alSourcePlay(d->source);
}

// Starts a fade-in (from silence, or from the present gain when the sound is
// already sounding), or without a fade sets the full volume.
void startFadeIn(Data *d, int fadeMs, bool fromPresentGain)
{
    if (fadeMs <= 0) {
        d->fade.reset();
        setGain(d, d->volume);
        return;
    }
    d->fade.reset(new Fade);
    d->fade->lastStep = Clock::now();
    d->fade->rate = d->volume / float(fadeMs);
    if (!fromPresentGain)
        setGain(d, 0.0f);
}

void playData(Data *d, int fadeMs)
{
    if (!valid(d))
        return;
    if (!d->registered && soundSystem)
        soundSystem->add(d);
    d->wantsToPlay = true;
    ensureSource(d);
    if (!d->source)
        return;
    if (systemPaused()) {
        d->pendingFadeMs = fadeMs;
        return;
    }
    d->pendingFadeMs = 0;

    if (d->isBufferSound) {
        if (sourceState(d) == AL_PLAYING)
            return;
        // The buffer is attached, never queued, so a replay plays it once.
        if (d->attachedBuffer != d->buffer.id()) {
            alSourcei(d->source, AL_BUFFER, ALint(d->buffer.id()));
            d->attachedBuffer = d->buffer.id();
        }
        startFadeIn(d, fadeMs, false);
        alSourcePlay(d->source);
    } else {
        Stream &s = *d->stream;
        switch (s.phase()) {
        case Sound::Playing:
            startFadeIn(d, fadeMs, true);
            break;
        case Sound::Paused:
            s.set(Sound::Playing, s.next());
            startFadeIn(d, fadeMs, false);
            alSourcePlay(d->source);
            break;
        default: // stopped
            if (!rewind(s)) {
                stopNow(d);
                return;
            }
            s.set(Sound::Playing, 0);
            startFadeIn(d, fadeMs, false);
            fillRing(d);
            if (s.phase() != Sound::Playing)
                return;
            break;
        }
    }
    d->startTime = Clock::now();
}

void stopData(Data *d, int fadeMs)
{
    if (fadeMs <= 0 || systemPaused()) {
        // Nothing is heard while paused: a fade-out ends at once.
        stopNow(d);
        return;
    }
    if (!valid(d) || !d->source)
        return;
    d->fade.reset(new Fade);
    d->fade->lastStep = Clock::now();
    d->fade->rate = d->volume / float(fadeMs);
    d->fade->out = true;
    setGain(d, std::max(0.0f, d->gain - d->fade->rate));
}

void pauseSource(Data *d)
{
    if (!valid(d) || !d->source)
        return;
    alSourcePause(d->source);
    if (!d->isBufferSound && d->stream->phase() == Sound::Playing)
        d->stream->set(Sound::Paused, d->stream->next());
}

void closeData(Data *d)
{
    if (!valid(d))
        return;
    stopNow(d);
    if (d->isBufferSound) {
        if (d->source && d->attachedBuffer) {
            alSourcei(d->source, AL_BUFFER, 0);
            d->attachedBuffer = 0;
        }
        d->buffer.clear();
    } else {
        deleteSource(d);
        ov_clear(&d->stream->vf);
        d->stream->set(Sound::Closed, 0);
    }
}

bool openData(Data *d, const QString &fileName)
{
    closeData(d);
    if (d->isBufferSound)
        return d->buffer.load(fileName);
    if (!fileName.endsWith(QLatin1String(".ogg")))
        return false;
    Stream &s = *d->stream;
    if (!openVorbisStream(fileName, s.vf))
        return false;
    const vorbis_info *info = ov_info(&s.vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || !playableRate(info->rate)) {
        ov_clear(&s.vf);
        return false;
    }
    s.channels = info->channels;
    s.rate = ALsizei(info->rate);
    s.decodedSinceRewind = false;
    s.set(Sound::Stopped, 0);
    return true;
}

// Ends a fire-and-forget sound: deletes the handle playSound made, which may
// free d with its last reference.
void releaseOwner(Data *d)
{
    Sound *owner = d->owner;
    d->owner = nullptr;
    d->autoDelete = false;
    delete owner;
}

// A handle going away that playSound made stops owning its sound.
void disown(Data *d, const Sound *handle)
{
    if (d->owner == handle) {
        d->owner = nullptr;
        d->autoDelete = false;
    }
}

// One update step of one sound. A finished fire-and-forget sound deletes its
// handle, which may free d: nothing touches d after that.
void refill(Data *d)
{
    if (d->autoDelete && sourceState(d) != AL_PLAYING) {
        releaseOwner(d);
        return;
    }
    if (!d->source)
        return;

    if (d->fade) {
        const qint64 now = Clock::now();
        const float step = float(now - d->fade->lastStep) * d->fade->rate;
        d->fade->lastStep = now;
        if (d->fade->out) {
            const float gain = d->gain - step;
            if (gain <= 0.0f) {
                setGain(d, 0.0f);
                stopNow(d);
                return;
            }
            setGain(d, gain);
        } else {
            float gain = d->gain + step;
            if (gain >= d->volume) {
                gain = d->volume;
                d->fade.reset();
            }
            setGain(d, gain);
        }
    }

    if (d->isBufferSound || d->stream->phase() != Sound::Playing)
        return;
    fillRing(d);
}

} // namespace

Sound::Data::~Data()
{
    stopNow(this);
    if (registered && soundSystem)
        soundSystem->remove(this);
    deleteSource(this); // before the buffers it may still hold
    if (stream && stream->phase() != Sound::Closed)
        ov_clear(&stream->vf);
}

// ---------------------------------------------------------------------------
// Sound

Sound::Sound() : d(nullptr) {}

Sound::Sound(bool isBufferSound) : d(new Data(isBufferSound)) {}

Sound::Sound(const SoundBuffer &buffer) : d(new Data(true))
{
    d->buffer = buffer;
}

Sound::Sound(const QString &fileName, bool isBufferSound) : d(new Data(isBufferSound))
{
    openStream(fileName);
}

Sound::Sound(const char *fileName, bool isBufferSound) : Sound(QString::fromLocal8Bit(fileName), isBufferSound) {}

Sound::Sound(Data *shared) : d(shared)
{
    if (d)
        ++d->ref;
}

Sound::Sound(const Sound &other) : Sound(other.d) {}

Sound &Sound::operator=(const Sound &other)
{
    if (d != other.d) {
        Data *old = d;
        d = other.d;
        if (d)
            ++d->ref;
        if (old) {
            disown(old, this);
            if (--old->ref == 0)
                delete old;
        }
    }
    return *this;
}

Sound::~Sound()
{
    if (!d)
        return;
    disown(d, this);
    if (--d->ref == 0)
        delete d;
}

bool Sound::openStream(const QString &fileName)
{
    return d && openData(d, fileName);
}

bool Sound::isValid() const
{
    return valid(d);
}

void Sound::close()
{
    if (d)
        closeData(d);
}

void Sound::play(int fadeMs)
{
    if (d)
        playData(d, fadeMs);
}

void Sound::stop(int fadeMs)
{
    if (d)
        stopData(d, fadeMs);
}

void Sound::pause()
{
    if (!d)
        return;
    d->wantsToPlay = false;
    d->pendingFadeMs = 0;
    pauseSource(d);
}

float Sound::volume() const
{
    return d ? d->volume : 0.0f;
}

void Sound::setVolume(float gain)
{
    if (!d)
        return;
    d->volume = gain >= 0.0f ? gain : 0.0f; // also turns NaN into 0
    if (d->source)
        setGain(d, d->volume);
}

void Sound::refillStream()
{
    if (!d)
        return;
    // Keep the data alive through a possible self-deletion.
    Sound keep(*this);
    refill(d);
}

bool Sound::isBufferSound() const
{
    return d && d->isBufferSound;
}

bool Sound::autoDelete() const
{
    return d && d->autoDelete;
}

ALuint Sound::source() const
{
    return d ? d->source : 0;
}

SoundBuffer Sound::buffer() const
{
    return d ? d->buffer : SoundBuffer();
}

quint32 Sound::stateWord() const
{
    return d && d->stream ? d->stream->state : 0u;
}

double Sound::slotTime(int slot) const
{
    if (!d || !d->stream || slot < 0 || slot >= RingSlots)
        return 0.0;
    return d->stream->slotTimes[slot];
}

SoundBuffer Sound::slotBuffer(int slot) const
{
    if (!d || !d->stream || slot < 0 || slot >= RingSlots)
        return SoundBuffer();
    return d->stream->ring[slot];
}

bool Sound::isFading() const
{
    return d && d->fade;
}

qint64 Sound::startTime() const
{
    return d ? d->startTime : 0;
}

// ---------------------------------------------------------------------------
// SoundSystem

SoundSystem::SoundSystem()
{
    soundSystem = this;
    logPrintRaw(QStringLiteral("capture default audio device... "));
    m_device = alcOpenDevice(nullptr);
    logPrint(m_device ? QStringLiteral("done") : QStringLiteral("fail"));
    // The log is kept only on request: the player hears of it on the console.
    if (!m_device)
        consolePrint(QStringLiteral("   no audio device: the game runs without sound"));
    // Without a device there is no context either: every OpenAL call then
    // does nothing, which keeps the rest of the game running.
    if (m_device)
        m_context = alcCreateContext(m_device, nullptr);
    alcMakeContextCurrent(m_context);

    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    setMasterVolume(1.0f);
}

SoundSystem::~SoundSystem()
{
    // Fire-and-forget sounds go; sounds still held elsewhere lose their
    // OpenAL objects and stay stopped, as inert handles.
    std::vector<Sound> live;
    live.reserve(m_sounds.size());
    for (Sound::Data *d : m_sounds)
        live.push_back(Sound(d));
    for (Sound &sound : live) {
        Sound::Data *d = sound.d;
        if (d->autoDelete && d->owner)
            releaseOwner(d);
        stopNow(d);
        deleteSource(d);
        if (d->stream) {
            for (SoundBuffer &slot : d->stream->ring)
                slot.clear();
            if (d->stream->phase() != Sound::Closed)
                d->stream->set(Sound::Stopped, 0);
        }
        d->registered = false;
    }
    m_sounds.clear();
    m_bufferSounds.clear();
    m_streamSounds.clear();
    live.clear(); // the last handles of auto-deleted sounds die here, unregistered
    // Buffers still held elsewhere become empty: their names die with the device.
    while (!heldBuffers().empty())
        heldBuffers().back()->drop();

    alcMakeContextCurrent(nullptr);
    if (m_context)
        alcDestroyContext(m_context);
    if (m_device)
        alcCloseDevice(m_device);
    if (soundSystem == this)
        soundSystem = nullptr;
}

void SoundSystem::add(Sound::Data *sound)
{
    if (sound->registered)
        return;
    sound->registered = true;
    m_sounds.push_back(sound);
    (sound->isBufferSound ? m_bufferSounds : m_streamSounds).push_back(sound);
}

void SoundSystem::remove(Sound::Data *sound)
{
    if (!sound->registered)
        return;
    sound->registered = false;
    const auto drop = [sound](std::vector<Sound::Data *> &list) {
        list.erase(std::remove(list.begin(), list.end(), sound), list.end());
    };
    drop(m_sounds);
    drop(sound->isBufferSound ? m_bufferSounds : m_streamSounds);
}

void SoundSystem::update()
{
    if (m_paused || m_sounds.empty())
        return;
    // Handles keep every sound of the walk alive while earlier ones delete
    // themselves; a sound released by the walk is freed when its handle goes.
    std::vector<Sound> walk;
    walk.reserve(m_sounds.size());
    for (Sound::Data *d : m_sounds)
        walk.push_back(Sound(d));
    for (Sound &sound : walk) {
        if (sound.d->registered)
            refill(sound.d);
    }
}

void SoundSystem::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (paused) {
        // Effects do not survive a focus loss.
        std::vector<Sound> effects;
        for (Sound::Data *d : m_bufferSounds)
            effects.push_back(Sound(d));
        for (Sound &effect : effects) {
            Sound::Data *d = effect.d;
            if (d->autoDelete && d->owner)
                releaseOwner(d);
            stopNow(d);
        }
        for (Sound::Data *d : m_streamSounds)
            pauseSource(d);
        return;
    }

    const qint64 now = Clock::now();
    std::vector<Sound> streams;
    for (Sound::Data *d : m_streamSounds)
        streams.push_back(Sound(d));
    for (Sound &stream : streams) {
        Sound::Data *d = stream.d;
        if (d->fade)
            d->fade->lastStep = now; // a fade goes on where it was
        if (!d->wantsToPlay)
            continue;
        if (d->stream->phase() == Sound::Paused && d->pendingFadeMs <= 0 && d->source) {
            d->stream->set(Sound::Playing, d->stream->next());
            alSourcePlay(d->source);
        } else {
            playData(d, d->pendingFadeMs);
        }
    }
}

int SoundSystem::countUsing(const SoundBuffer &buffer) const
{
    const ALuint id = buffer.id();
    if (!id)
        return 0;
    return int(std::count_if(m_bufferSounds.begin(), m_bufferSounds.end(),
                             [id](const Sound::Data *d) { return d->buffer.id() == id; }));
}

Sound SoundSystem::findUsing(const SoundBuffer &buffer) const
{
    const ALuint id = buffer.id();
    if (!id)
        return Sound();
    for (auto it = m_bufferSounds.rbegin(); it != m_bufferSounds.rend(); ++it) {
        if ((*it)->buffer.id() == id)
            return Sound(*it);
    }
    return Sound();
}

float SoundSystem::masterVolume() const
{
    if (!hasDevice())
        return 0.0f;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void SoundSystem::setMasterVolume(float gain)
{
    alListenerf(AL_GAIN, gain >= 0.0f ? gain : 0.0f);
}

Sound *SoundSystem::playSound(const SoundBuffer &buffer, float volume)
{
    if (buffer.isEmpty() || int(m_bufferSounds.size()) > MaxBufferSounds)
        return nullptr;
    Sound *sound = new Sound(buffer);
    sound->d->autoDelete = true;
    sound->d->owner = sound;
    sound->setVolume(volume);
    sound->play(0);
    return sound;
}
