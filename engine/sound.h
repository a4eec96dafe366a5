#pragma once
// Sound through OpenAL. SoundSystem owns the device, the context and the list
// of every live Sound; the application's 1 ms timer calls update(), which
// feeds streamed music and runs volume fades. A SoundBuffer is a whole Ogg
// Vorbis file decoded into one OpenAL buffer (effects); a Sound is one OpenAL
// source that plays such a buffer or streams a file through a ring of 16
// small buffers, looping at its end (music). Samples go to OpenAL as signed
// 16-bit at the rate the file declares (the game's own files are made at
// 44,100 Hz); OpenAL resamples them for the output. Main thread only.

#include <AL/al.h>
#include <AL/alc.h>
#include <QString>
#include <QtGlobal>
#include <vector>

// Reference-counted handle of one OpenAL buffer. Copies share the buffer; the
// last release deletes it, and so does the end of the sound system, after
// which the handle is empty. Empty handles hold name 0 and need no OpenAL.
class SoundBuffer {
public:
    SoundBuffer();
    // Empty, then load(fileName).
    explicit SoundBuffer(const QString &fileName);
    SoundBuffer(const SoundBuffer &other);
    SoundBuffer &operator=(const SoundBuffer &other);
    ~SoundBuffer();

    // Makes this handle empty first (other copies keep the old buffer). A
    // ".wav" name loads nothing and succeeds; an ".ogg" file (loose file
    // first, then the archive entry) is decoded whole, mono or stereo;
    // anything else fails.
    bool load(const QString &fileName);
    // Drops this handle's buffer: it gets fresh empty shared data.
    void clear();

    // The OpenAL buffer name, 0 when empty.
    ALuint id() const;
    bool isEmpty() const { return id() == 0; }
    // Replaces the shared OpenAL buffer by a new one holding data.
    void setData(ALenum format, const void *data, ALsizei size, ALsizei frequency);

    struct Data;

private:
    Data *d;
};

// Reference-counted handle of one sound: a buffer sound (one SoundBuffer
// played once) or a stream (an Ogg Vorbis file decoded as it plays and
// looping at its end). Copies share the sound; the last handle stops it and
// frees its OpenAL objects. A default-constructed handle is null: every call
// on it does nothing.
class Sound {
public:
    static constexpr int RingSlots = 16;
    // Bytes decoded into one ring slot (about 45 ms of stereo).
    static constexpr int SlotBytes = 8000;
    // The rate of the game's own sound files.
    static constexpr ALsizei SampleRate = 44100;

    // Stream states, the two low bits of the state word; the bits above hold
    // the next ring slot to fill.
    enum StreamState { Closed = 0, Stopped = 1, Playing = 2, Paused = 3 };

    Sound();
    explicit Sound(bool isBufferSound);
    // A buffer sound on buffer.
    explicit Sound(const SoundBuffer &buffer);
    // A new sound of the kind, then openStream(fileName).
    Sound(const QString &fileName, bool isBufferSound);
    Sound(const char *fileName, bool isBufferSound);
    Sound(const Sound &other);
    Sound &operator=(const Sound &other);
    ~Sound();

    bool isNull() const { return d == nullptr; }
    bool operator==(const Sound &other) const { return d == other.d; }
    bool operator!=(const Sound &other) const { return d != other.d; }

    // Closes first. A buffer sound loads the file into its buffer; a stream
    // opens an ".ogg" file (loose file, else the archive entry through a
    // temporary file) and is then stopped (state 1).
    bool openStream(const QString &fileName);
    // A buffer sound with a non-empty buffer, or an open stream.
    bool isValid() const;
    // Stops, and drops the buffer or closes the stream (state 0).
    void close();

    // Starts the sound; with fadeMs > 0 it rises to its volume over fadeMs.
    // While the system is paused a stream only remembers that it is wanted
    // and starts on resume.
    void play(int fadeMs = 0);
    // fadeMs 0 stops at once (a stream returns to its start, state 1);
    // otherwise the sound falls to silence over fadeMs and then stops.
    void stop(int fadeMs = 0);
    // Pauses the source; a playing stream goes to state 3.
    void pause();

    float volume() const;
    void setVolume(float gain);

    // One step of the 1 ms update: auto-delete, fade, stream refill.
    void refillStream();

    bool isBufferSound() const;
    bool autoDelete() const;
    // The OpenAL source, 0 before the first play (and after a stream stops).
    ALuint source() const;
    // The buffer of a buffer sound (empty for streams).
    SoundBuffer buffer() const;
    // The packed state word of a stream (0 for buffer sounds).
    quint32 stateWord() const;
    StreamState streamState() const { return StreamState(stateWord() & 3u); }
    int nextSlot() const { return int(stateWord() >> 2); }
    // Stream time (seconds) at which the data of a ring slot begins.
    double slotTime(int slot) const;
    // The buffer of a ring slot (empty for buffer sounds).
    SoundBuffer slotBuffer(int slot) const;
    bool isFading() const;
    // Clock time (ms) of the last play().
    qint64 startTime() const;

    struct Data;

private:
    explicit Sound(Data *shared);
    Data *d;

    friend class SoundSystem;
};

class SoundSystem {
public:
    // Buffer sounds beyond which playSound refuses (so up to 31 play at once).
    static constexpr int MaxBufferSounds = 30;

    // Opens the default device ("fail" in the log when there is none; every
    // call stays harmless) and makes the global pointer point here.
    SoundSystem();
    ~SoundSystem();
    SoundSystem(const SoundSystem &) = delete;
    SoundSystem &operator=(const SoundSystem &) = delete;

    // From the 1 ms timer: refills streams, runs fades, deletes finished
    // fire-and-forget sounds. Nothing while paused.
    void update();
    // Pausing deletes the fire-and-forget effects, stops the other buffer
    // sounds and pauses the streams. Resuming plays the streams that were
    // playing when the pause began and those started during it.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    // Live buffer sounds playing the same OpenAL buffer.
    int countUsing(const SoundBuffer &buffer) const;
    // The most recently added of them, or a null handle.
    Sound findUsing(const SoundBuffer &buffer) const;

    // The listener gain; 0 without a device.
    float masterVolume() const;
    void setMasterVolume(float gain);

    // Fire and forget: starts a new buffer sound at volume and returns it; it
    // deletes itself when it has finished (the pointer belongs to the sound
    // system). Null when the buffer is empty or more than MaxBufferSounds
    // buffer sounds are live.
    Sound *playSound(const SoundBuffer &buffer, float volume);

    bool hasDevice() const { return m_device != nullptr && m_context != nullptr; }
    int soundCount() const { return int(m_sounds.size()); }
    int bufferSoundCount() const { return int(m_bufferSounds.size()); }
    int streamSoundCount() const { return int(m_streamSounds.size()); }

    // Keep the list of sounds and the list of their kind in step; a sound
    // registers itself when made and unregisters when its last handle goes.
    void add(Sound::Data *sound);
    void remove(Sound::Data *sound);

private:
    ALCdevice *m_device = nullptr;
    ALCcontext *m_context = nullptr;
    std::vector<Sound::Data *> m_sounds;
    std::vector<Sound::Data *> m_bufferSounds;
    std::vector<Sound::Data *> m_streamSounds;
    bool m_paused = false;

};

// The one sound system, set by its constructor (null before and after).
extern SoundSystem *soundSystem;
