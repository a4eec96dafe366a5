/*
 * Holds the widget toolkit's shared textures, button sounds and effects volume in one
 * function-local static. The loaders fill it and log each failure to the console. The accessors
 * hand out references into it, and releaseWidgetResources clears it. The volume setter clamps to
 * 0..1.
 */
#include "engine/widgets/resources.h"

#include "engine/console.h"

namespace {

// The order must match FramePiece, because loadWidgetTextures loads name i into frame[i].
const char *const pieceNames[FramePieceCount] = {
    "frameTopLeft",    "frameTop",    "frameTopRight",    "frameLeft",
    "frameRight",      "frameBottomLeft", "frameBottom",  "frameBottomRight",
};

struct Resources {
    GTexture frame[FramePieceCount];
    GTexture tick;
    SoundBuffer enter;
    SoundBuffer click;
    float volume = 0.6f;
};

Resources &resources()
{
    static Resources r;
    return r;
}

bool loadMenuTexture(GTexture &texture, const QString &name)
{
    // For the name "tick" these are textures/menu/tick.jpg and textures/menu/tickMask.jpg.
    const QString file = QStringLiteral("textures/menu/%1.jpg").arg(name);
    const QString mask = QStringLiteral("textures/menu/%1Mask.jpg").arg(name);
    if (texture.load(file, mask))
        return true;
    // Only the colour file is named, even when the mask is the one that failed.
    consolePrint(QStringLiteral("   cannot load ") + file);
    return false;
}

bool loadSound(SoundBuffer &buffer, const QString &file)
{
    // A file that loads into an empty buffer still counts as a failure.
    if (buffer.load(file) && !buffer.isEmpty())
        return true;
    consolePrint(QStringLiteral("   cannot load ") + file);
    return false;
}

} // namespace

const GTexture &frameTexture(int piece)
{
    // An out-of-range piece gets the null texture rather than indexing past the array.
    if (piece < 0 || piece >= FramePieceCount)
        return GTexture::nullTexture();
    return resources().frame[piece];
}

const GTexture &tickTexture()
{
    return resources().tick;
}

bool loadWidgetTextures()
{
    Resources &r = resources();
    bool ok = true;
    for (int i = 0; i < FramePieceCount; ++i)
        ok = loadMenuTexture(r.frame[i], QString::fromLatin1(pieceNames[i])) && ok;
    ok = loadMenuTexture(r.tick, QStringLiteral("tick")) && ok;
    return ok;
}

bool loadButtonSounds()
{
    // Without a sound device nothing could play them: the game has said so
    // already, and the files are not to blame.
    if (!soundSystem || !soundSystem->hasDevice())
        return false;
    Resources &r = resources();
    // Both sounds are loaded into separate variables, so the second is tried even if the first
    // fails.
    const bool enter = loadSound(r.enter, QStringLiteral("sound/buttonEnter.ogg"));
    const bool click = loadSound(r.click, QStringLiteral("sound/buttonClick.ogg"));
    return enter && click;
}

void releaseWidgetResources()
{
    Resources &r = resources();
    for (GTexture &t : r.frame)
        t.clear();
    r.tick.clear();
    r.enter.clear();
    r.click.clear();
}

const SoundBuffer &buttonEnterSound()
{
    return resources().enter;
}

const SoundBuffer &buttonClickSound()
{
    return resources().click;
}

float effectsVolume()
{
    return resources().volume;
}

void setEffectsVolume(float volume)
{
    // For example, -0.5 becomes 0 and 1.3 becomes 1.
    resources().volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}

void playWidgetSound(const SoundBuffer &buffer, float volume)
{
    // A buffer that was never loaded, or was released, plays nothing.
    if (soundSystem && !buffer.isEmpty())
        soundSystem->playSound(buffer, volume);
}
