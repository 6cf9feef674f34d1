#include "platform/clock/Clock.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace Zyl {

struct ClockState {
    bool stepped = false;
    std::int64_t now = 0;
    std::uint64_t nextSerial = 0;
    std::vector<ClockTimer*> running;
    // The starts whose handler is under way, the innermost last.
    std::vector<std::pair<const ClockTimer*, std::uint64_t>> calling;

    void add(ClockTimer* t)
    {
        if (std::find(running.begin(), running.end(), t) == running.end())
            running.push_back(t);
    }
    void remove(ClockTimer* t) { running.erase(std::remove(running.begin(), running.end(), t), running.end()); }
    void arm(ClockTimer* t, std::int64_t due)
    {
        t->m_stepActive = true;
        t->m_startedAt = now;
        t->m_due = due;
        t->m_serial = nextSerial++;
        add(t);
    }
    void start(ClockTimer* t, int ms)
    {
        t->m_start = nextSerial;
        arm(t, now + std::max(0, ms));
    }
    // As Qt: the next call one interval after the one due, or after now
    // when that has passed already.
    void repeat(ClockTimer* t)
    {
        const std::int64_t due = t->m_due + t->m_interval;
        arm(t, due < now ? now + t->m_interval : due);
    }
    bool underWay(const ClockTimer* t) const
    {
        return std::find(calling.begin(), calling.end(), std::pair{t, t->m_start}) != calling.end();
    }
    // Fires the timers due by `ms` from now; one started meanwhile with no
    // delay waits for the next move.
    void advance(int ms)
    {
        const std::int64_t target = now + std::max(0, ms);
        const std::uint64_t firstOfThisMove = nextSerial;
        for (;;) {
            ClockTimer* next = nullptr;
            for (ClockTimer* t : running) {
                if (t->m_due > target || (t->m_serial >= firstOfThisMove && t->m_due == t->m_startedAt))
                    continue;
                if (!next || t->m_due < next->m_due || (t->m_due == next->m_due && t->m_serial < next->m_serial))
                    next = t;
            }
            if (!next)
                break;
            now = std::max(now, next->m_due);
            const std::uint64_t start = next->m_start;
            const bool again = underWay(next);
            if (next->m_singleShot) {
                next->m_stepActive = false;
                remove(next);
            } else {
                repeat(next);
            }
            // A handler still under way, in a nested move (a dialog it
            // opened), is not called again: its timer's time passes.
            if (again)
                continue;
            calling.emplace_back(next, start);
            next->fire(); // may destroy `next`
            calling.pop_back();
        }
        now = std::max(now, target);
    }
};

namespace {
// Never destroyed: a static's timer may go after every other static.
ClockState& State()
{
    static auto* state = new ClockState;
    return *state;
}
} // namespace

ClockTimer::ClockTimer(std::function<void()> onTimeout) : m_onTimeout(std::move(onTimeout)) {}

ClockTimer::~ClockTimer()
{
    State().remove(this);
    delete m_qt.data();
}

void ClockTimer::setInterval(int ms)
{
    m_interval = std::max(0, ms);
    // A running timer starts again, its new interval counted from now (a
    // QTimer does so itself).
    if (m_qt)
        m_qt->setInterval(m_interval);
    if (m_stepActive)
        State().start(this, m_interval);
}

void ClockTimer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
    if (m_qt)
        m_qt->setSingleShot(singleShot);
}

void ClockTimer::setPrecise(bool precise)
{
    m_precise = precise;
    if (m_qt)
        m_qt->setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer);
}

void ClockTimer::start(int ms)
{
    m_interval = std::max(0, ms);
    start();
}

void ClockTimer::start()
{
    ClockState& st = State();
    if (st.stepped) {
        if (m_qt)
            m_qt->stop();
        st.start(this, m_interval);
        return;
    }
    if (!m_qt) {
        m_qt = new QTimer(QCoreApplication::instance());
        m_qt->setSingleShot(m_singleShot);
        m_qt->setTimerType(m_precise ? Qt::PreciseTimer : Qt::CoarseTimer);
        QObject::connect(m_qt.data(), &QTimer::timeout, m_qt.data(), [this] { fire(); });
    }
    m_qt->start(m_interval);
}

void ClockTimer::stop()
{
    if (m_qt)
        m_qt->stop();
    m_stepActive = false;
    State().remove(this);
}

bool ClockTimer::isActive() const
{
    return m_stepActive || (m_qt && m_qt->isActive());
}

void ClockTimer::fire()
{
    // The handler may stop, restart or destroy this timer.
    const std::function<void()> f = m_onTimeout;
    if (f)
        f();
}

void ClockTimer::singleShot(int ms, QObject* context, std::function<void()> f)
{
    if (!State().stepped) {
        if (context)
            QTimer::singleShot(ms, context, std::move(f));
        else
            QTimer::singleShot(ms, std::move(f));
        return;
    }
    auto* t = new ClockTimer;
    t->setSingleShot(true);
    t->onTimeout([t, guard = QPointer<QObject>(context), hadContext = context != nullptr, f = std::move(f)] {
        delete t;
        if (!hadContext || guard)
            f();
    });
    t->start(ms);
}

namespace StepClock {

void Use(bool stepped)
{
    State().stepped = stepped;
}

int Running()
{
    return static_cast<int>(State().running.size());
}

void Advance(int ms)
{
    State().advance(ms);
}

} // namespace StepClock

} // namespace Zyl
