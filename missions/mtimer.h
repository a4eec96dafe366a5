#pragma once
// MTimer: a timer on the game clock for the compiled missions. It belongs to
// the timer list of a mission, which owns it, checks it once per tick and
// deletes it with itself. A timer fires when its due time lies strictly
// before the game time (a due time equal to the game time waits for the next
// tick); a repeating timer then moves its due time on by its interval, as
// often as needed within one check, and a single-shot timer deletes itself
// after its one timeout().

#include <QObject>
#include <cstdint>

class Mission;

class MTimer : public QObject {
    Q_OBJECT
public:
    // Enters the timer into the owner's list (the running mission when none
    // is given; without any the timer belongs to no list and is never
    // checked). interval < 0: not set yet.
    explicit MTimer(Mission *owner = nullptr, int32_t interval = -1, bool singleShot = false);
    // Leaves the owner's list.
    ~MTimer() override;

    // Every interval is at least 1 ms (an interval of 0 would never let the
    // due time catch up with the clock); a negative value unsets it and
    // stops the timer.
    void setInterval(int32_t ms);
    int32_t interval() const { return m_interval; }
    void setSingleShot(bool on) { m_singleShot = on ? 1 : 0; }
    bool isSingleShot() const { return m_singleShot != 0; }
    bool isRunning() const { return m_running != 0; }
    int32_t due() const { return m_due; }
    Mission *owner() const { return m_owner; }

    // The per-tick check: while running and due before the game time, emit
    // timeout(); a single-shot timer is then deleted (false is returned),
    // a repeating one moves its due time on. False also when a slot deleted
    // the timer.
    bool check();

signals:
    void timeout();

public slots:
    // With an interval set: running, due = game time + interval.
    void start();
    void stop();

private:
    friend class Mission;

    // Fields in declared order.
    int32_t m_due = 0;
    int32_t m_interval = -1;
    uint8_t m_running = 0;
    uint8_t m_singleShot = 0;
    Mission *m_owner = nullptr;
};
