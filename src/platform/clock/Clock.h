#pragma once

// The program's own timers. In a user's run each is a QTimer. A seeded walk
// switches to the stepped clock before anything starts: its timers then fire
// only when the walk moves the clock on (between its steps and in its waits),
// in the order they fall due, so a list of steps replays to the same state
// however fast or loaded the machine is.

#include <QPointer>

#include <cstdint>
#include <functional>

class QObject;
class QTimer;

namespace Zyl {

class ClockTimer {
public:
    explicit ClockTimer(std::function<void()> onTimeout = {});
    ~ClockTimer();
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;

    void onTimeout(std::function<void()> f) { m_onTimeout = std::move(f); }
    void setInterval(int ms);
    int interval() const { return m_interval; }
    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return m_singleShot; }
    void setPrecise(bool precise);

    void start();
    void start(int ms);
    void stop();
    bool isActive() const;

    // One call of `f` after `ms`, unless `context` is gone by then.
    static void singleShot(int ms, QObject* context, std::function<void()> f);

private:
    friend struct ClockState;
    void fire();

    std::function<void()> m_onTimeout;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_precise = false;
    // A user's run. The application owns it, so a timer that outlives the
    // application (a static's) never stops a timer of a dispatcher gone.
    QPointer<QTimer> m_qt;
    // The stepped clock's hold on this timer: when it falls due and which
    // start it is, for the order of timers due at one time.
    bool m_stepActive = false;
    std::int64_t m_startedAt = 0;
    std::int64_t m_due = 0;
    std::uint64_t m_serial = 0;
};

namespace StepClock {

// Switches every timer started from now on to the stepped clock; only a walk
// does, before the first window.
void Use(bool stepped);
bool InUse();
// The stepped clock's time, in ms from its start.
std::int64_t Now();
// Moves the clock on by `ms`, firing each timer due by then in the order
// they fall due. A timer started meanwhile with no delay waits for the next
// move, so a chain of zero-delay timers (a continuous series of takes) takes
// one link a move instead of running without end.
void Advance(int ms);
// How many timers are running on the stepped clock.
int Running();

} // namespace StepClock

} // namespace Zyl
