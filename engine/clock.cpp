/*
 * Returns the installed ManualClock's time, else milliseconds since the first real call.
 */
#include "engine/clock.h"

#include <QElapsedTimer>

static ManualClock *g_manualClock = nullptr;

qint64 Clock::now()
{
    if (g_manualClock)
        return g_manualClock->now();
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

ManualClock::ManualClock(qint64 start) : m_now(start), m_previous(g_manualClock)
{
    g_manualClock = this;
}

ManualClock::~ManualClock()
{
    // Restores the previous clock, so nested clocks must end in reverse order.
    g_manualClock = m_previous;
}
