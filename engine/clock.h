#pragma once
// The millisecond clock read by timers, fades and game steps. Production code
// reads a monotonic clock; tests install a ManualClock and drive time exactly.

#include <QtGlobal>

namespace Clock {
// Milliseconds since an arbitrary fixed start.
qint64 now();
}

class ManualClock {
public:
    explicit ManualClock(qint64 start = 0);
    ~ManualClock();
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    void set(qint64 ms) { m_now = ms; }
    void advance(qint64 ms) { m_now += ms; }
    qint64 now() const { return m_now; }

private:
    qint64 m_now;
    ManualClock *m_previous;
};
