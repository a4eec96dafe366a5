#include "world/tick.h"

#include "engine/painter.h"
#include "world/effect.h"
#include "world/map.h"
#include "world/mapground.h"
#include "world/worldobject.h"

namespace {

// Binds the ground target under the world transform for the updates, and
// places each update in its object's transform.
class GroundStamp {
public:
    explicit GroundStamp(bool on) : m_on(on)
    {
        g_stampGround = on;
        if (!on)
            return;
        GPainter().setTarget(g_groundTarget);
        loadGroundTransform();
        m_outer = m_painter.transform();
    }
    ~GroundStamp()
    {
        if (!m_on)
            return;
        GPainter().setTarget(GTexture());
        g_stampGround = false;
    }
    GroundStamp(const GroundStamp &) = delete;
    GroundStamp &operator=(const GroundStamp &) = delete;

    void place(const WorldObject &object)
    {
        if (!m_on)
            return;
        GTransform2D at = m_outer;
        at.translate(float(object.x), float(object.y));
        at.rotate(object.heading);
        m_painter.setTransform(at);
    }
    // Back to the world transform, for the effects.
    void endObjects()
    {
        if (m_on)
            m_painter.setTransform(m_outer);
    }

private:
    bool m_on;
    GPainter m_painter;
    GTransform2D m_outer;
};

// Every object in list order; false when stopRequested ended the walk.
bool updateObjects(GroundStamp &stamp, const std::function<bool()> &stopRequested)
{
    bool ran = true;
    g_updateCursor = g_allObjects.head;
    while (WorldObject *o = objectById(g_updateCursor)) {
        // The next object's fields are on their way while this one updates.
        if (const WorldObject *next = objectById(o->allNext)) {
            const char *p = reinterpret_cast<const char *>(next);
#pragma GCC unroll 7
            for (int line = 0; line < 7; ++line)
                __builtin_prefetch(p + 64 * line);
        }
        stamp.place(*o);
        updateObject(o);
        if (stopRequested && stopRequested()) {
            ran = false;
            break;
        }
    }
    g_updateCursor = 0;
    stamp.endObjects();
    return ran;
}

} // namespace

TickEnd runWorldTick(const WorldTick &tick)
{
    g_fullTime += tick.period;
    g_frameTime = tick.frameTime;
    g_gameTime += tick.frameTime;
    TickEnd end = TickEnd::Ran;
    if (tick.beforeUpdates && !tick.beforeUpdates()) {
        end = TickEnd::BeforeUpdates;
    } else {
        GroundStamp stamp(tick.stampGround);
        if (!updateObjects(stamp, tick.stopRequested)) {
            end = TickEnd::StoppedInWalk;
        } else if (g_effectsOn) {
            // Effects exist only while effects are on; they never touch the
            // game state. A reveal ends in the same game time whether or not
            // there is a ground to stamp it into.
            updateAllEffects();
            for (HiddenArea *area : qAsConst(g_hiddenAreas))
                area->updateReveal(tick.stampGround);
        }
    }
    g_frameTime = tick.period;
    return end;
}
