#pragma once

// The program's own timers. In a user's run each is a QTimer. A seeded walk
// switches to the stepped clock before anything starts: its timers then fire
// only when the walk moves the clock on (between its steps and in its waits),
// in the order they fall due, so a list of steps replays to the same state
// however fast or loaded the machine is. Either way a timer keeps QTimer's
// promises, which the program's handlers rely on: a handler under way (in a
// dialog it opened) is not called again until it returns, while its timer
// keeps its pace; start() and setInterval() on a running timer start it
// again, counted from that call; a single shot is no longer running in its
// handler.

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
    // The stepped clock's hold on this timer: when it falls due, which
    // arming it is (for the order of timers due at one time) and which start
    // (Qt makes a new timer of each start, one its running handler does not
    // hold back).
    bool m_stepActive = false;
    std::int64_t m_startedAt = 0;
    std::int64_t m_due = 0;
    std::uint64_t m_serial = 0;
    std::uint64_t m_start = 0;
};

namespace StepClock {

// Switches every timer started from now on to the stepped clock; only a walk
// does, before the first window.
void Use(bool stepped);
// Moves the clock on by `ms`, firing each timer due by then in the order
// they fall due. A timer started meanwhile with no delay waits for the next
// move, so a chain of zero-delay timers (a continuous series of takes) takes
// one link a move instead of running without end.
void Advance(int ms);
// How many timers are running on the stepped clock.
int Running();

} // namespace StepClock

} // namespace Zyl
