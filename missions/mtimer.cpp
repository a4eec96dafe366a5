#include "missions/mtimer.h"

#include "missions/mission.h"
#include "world/clocks.h"

#include <QPointer>
#include <algorithm>
#include <limits>

MTimer::MTimer(Mission *owner, int32_t interval, bool singleShot)
    : m_singleShot(singleShot ? 1 : 0), m_owner(owner ? owner : g_mission)
{
    setInterval(interval);
    if (m_owner)
        m_owner->enterTimer(this);
}

MTimer::~MTimer()
{
    if (m_owner)
        m_owner->leaveTimer(this);
}

void MTimer::setInterval(int32_t ms)
{
    m_interval = ms < 0 ? -1 : std::max(ms, 1);
    // Without an interval there is no next due time: a running timer stops
    // (its check would otherwise move the due time back for ever).
    if (m_interval < 0)
        m_running = 0;
}

void MTimer::start()
{
    if (m_interval < 0)
        return;
    m_running = 1;
    m_due = int32_t(std::min<int64_t>(int64_t(g_gameTime) + m_interval, std::numeric_limits<int32_t>::max()));
}

void MTimer::stop()
{
    m_running = 0;
}

bool MTimer::check()
{
    // A slot may stop, restart or delete this timer, or add others.
    QPointer<MTimer> self(this);
    while (m_running && m_due < g_gameTime) {
        const int32_t before = m_due;
        emit timeout();
        if (!self)
            return false;
        if (m_singleShot) {
            m_running = 0;
            delete this;
            return false;
        }
        if (!m_running)
            break;
        if (m_due != before)
            continue; // restarted by its slot: the new due time stands
        m_due = int32_t(std::min<int64_t>(int64_t(m_due) + m_interval, std::numeric_limits<int32_t>::max()));
        if (m_due == std::numeric_limits<int32_t>::max())
            break;
    }
    return true;
}
