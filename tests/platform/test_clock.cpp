// The stepped clock a walk runs the program's timers on: what fires, in
// which order, that a chain of zero-delay timers cannot run away, and that
// it keeps the promises of Qt's own clock: each case below runs on both and
// must give the same calls.

#include "platform/clock/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "test_clock";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

class StepClockTest : public ::testing::Test {
protected:
    void SetUp() override { Zyl::StepClock::Use(true); }
    void TearDown() override
    {
        Zyl::StepClock::Advance(1000000); // nothing left over for the next case
        Zyl::StepClock::Use(false);
    }
};

TEST_F(StepClockTest, TimersFireInTheOrderTheyFallDueAndTiesInTheOrderStarted)
{
    std::string order;
    Zyl::ClockTimer late([&] { order += 'L'; }), early([&] { order += 'E'; }), tieA([&] { order += 'A'; }),
        tieB([&] { order += 'B'; });
    for (Zyl::ClockTimer* t : {&late, &early, &tieA, &tieB})
        t->setSingleShot(true);
    late.start(90);
    tieB.start(40);
    early.start(10);
    tieA.start(40);
    Zyl::StepClock::Advance(39);
    EXPECT_EQ(order, "E");
    EXPECT_TRUE(tieA.isActive());
    Zyl::StepClock::Advance(100);
    EXPECT_EQ(order, "EBAL");
    EXPECT_FALSE(late.isActive());
    EXPECT_EQ(Zyl::StepClock::Running(), 0);
}

TEST_F(StepClockTest, RepeatingStoppedAndDestroyedTimers)
{
    int ticks = 0, stopped = 0;
    Zyl::ClockTimer repeating([&] { ++ticks; });
    repeating.start(30);
    Zyl::ClockTimer toStop([&] { ++stopped; });
    toStop.start(10);
    toStop.stop();
    {
        Zyl::ClockTimer gone([&] { ++stopped; });
        gone.start(5);
    }
    Zyl::StepClock::Advance(100); // due at 30, 60 and 90
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(stopped, 0);
    repeating.stop();
    Zyl::StepClock::Advance(100);
    EXPECT_EQ(ticks, 3);
}

TEST_F(StepClockTest, AZeroDelayChainTakesOneLinkAMove)
{
    // A continuous series: each take's end starts the next at once.
    // The series' window goes with the case, and its last take with it.
    QObject series;
    int takes = 0;
    std::function<void()> take = [&] {
        ++takes;
        Zyl::ClockTimer::singleShot(0, &series, take);
    };
    Zyl::ClockTimer::singleShot(0, &series, take);
    Zyl::StepClock::Advance(50);
    EXPECT_EQ(takes, 1);
    Zyl::StepClock::Advance(50);
    EXPECT_EQ(takes, 2);
    // A delayed link started within a move still falls due in it.
    int delayed = 0;
    Zyl::ClockTimer first([&] { Zyl::ClockTimer::singleShot(20, nullptr, [&] { ++delayed; }); });
    first.setSingleShot(true);
    first.start(10);
    Zyl::StepClock::Advance(50);
    EXPECT_EQ(delayed, 1);
}

TEST_F(StepClockTest, ASingleShotWhoseContextIsGoneIsDropped)
{
    int calls = 0;
    auto context = std::make_unique<QObject>();
    Zyl::ClockTimer::singleShot(10, context.get(), [&] { ++calls; });
    QObject kept;
    Zyl::ClockTimer::singleShot(10, &kept, [&] { ++calls; });
    context.reset();
    Zyl::StepClock::Advance(20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Zyl::StepClock::Running(), 0);
}

TEST_F(StepClockTest, AHandlerMayRestartOrDestroyItsOwnTimer)
{
    int fired = 0;
    auto owned = std::make_unique<Zyl::ClockTimer>();
    owned->setSingleShot(true);
    owned->onTimeout([&] {
        ++fired;
        owned.reset();
    });
    owned->start(5);
    Zyl::ClockTimer again;
    again.setSingleShot(true);
    again.onTimeout([&] {
        if (++fired < 4)
            again.start(10);
    });
    again.start(10);
    Zyl::StepClock::Advance(100);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(fired, 4); // the destroyed one once, the restarted one three times
}

} // namespace

namespace {

// ---- the same cases on Qt's clock and on the stepped one --------------------

// What a handler saw when called: the time (ms from the case's start), how
// many handlers were under way counting this one, and whether its timer
// counted as running.
struct Call {
    std::string what;
    int at = 0;
    int depth = 0;
    bool active = false;
};

std::ostream& operator<<(std::ostream& os, const Call& c)
{
    return os << c.what << "@" << c.at << " depth " << c.depth << (c.active ? " running" : " stopped");
}

// Moves time on for a case: a nested event loop on Qt's clock, moves of the
// stepped clock by 1 ms (so a handler knows the time to the ms) on the other.
class Driver {
public:
    virtual ~Driver() = default;
    virtual int now() const = 0;
    virtual void wait(int ms) = 0;
    // Until `done`, or a generous while on a loaded machine.
    void waitFor(const std::function<bool()>& done)
    {
        const int until = now() + 5000;
        while (!done() && now() < until)
            wait(1);
    }
};

class QtDriver final : public Driver {
public:
    QtDriver() { m_clock.start(); }
    int now() const override { return static_cast<int>(m_clock.elapsed()); }
    void wait(int ms) override
    {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QElapsedTimer m_clock;
};

class SteppedDriver final : public Driver {
public:
    int now() const override { return m_now; }
    void wait(int ms) override
    {
        for (int i = 0; i < ms; ++i) {
            ++m_now;
            Zyl::StepClock::Advance(1);
        }
    }

private:
    int m_now = 0;
};

struct CaseLog {
    Driver& clock;
    std::vector<Call> calls;
    int depth = 0;

    // `body` as a handler whose calls are logged; `timer` (if any) is the
    // one whose running is looked at.
    std::function<void()> handler(std::string what, const Zyl::ClockTimer* timer, std::function<void()> body = {})
    {
        return [this, what = std::move(what), timer, body = std::move(body)] {
            ++depth;
            calls.push_back({what, clock.now(), depth, timer && timer->isActive()});
            if (body)
                body();
            --depth;
        };
    }
};

struct ClockCase {
    const char* name;
    std::function<void(CaseLog&)> run;
    std::vector<Call> calls; // as Qt's clock makes them
};

const ClockCase kClockCases[] = {
    {"ANestedLoopDoesNotCallItsHandlerAgain",
     // A repeating timer's first call opens a nested loop (a dialog) for
     // six moves of 10 ms: another timer fires inside it, the timer itself
     // only once the call is over, in its own pace.
     [](CaseLog& r) {
         Zyl::ClockTimer repeating, other;
         int calls = 0;
         other.setSingleShot(true);
         other.onTimeout(r.handler("other", &other));
         repeating.onTimeout(r.handler("repeating", &repeating, [&] {
             if (++calls == 1) {
                 other.start(15);
                 for (int i = 0; i < 6; ++i)
                     r.clock.wait(10);
             }
             if (calls == 3)
                 repeating.stop();
         }));
         repeating.start(25);
         r.clock.waitFor([&] { return calls == 3; });
     },
     {{"repeating", 25, 1, true}, {"other", 40, 2, false}, {"repeating", 100, 1, true}, {"repeating", 125, 1, true}}},
    {"SetIntervalOnARunningTimerCountsFromTheCall",
     // Long first intervals, so that a loaded machine's late calls still
     // come in this order.
     [](CaseLog& r) {
         Zyl::ClockTimer timer, idle;
         int calls = 0;
         timer.onTimeout(r.handler("timer", &timer, [&] {
             if (++calls == 2)
                 timer.stop();
         }));
         idle.onTimeout(r.handler("idle", &idle));
         timer.start(200);
         r.clock.wait(50);
         timer.setInterval(20);
         idle.setInterval(10); // a stopped timer stays stopped
         r.clock.waitFor([&] { return calls == 2; });
     },
     {{"timer", 70, 1, true}, {"timer", 90, 1, true}}},
    {"StartOnARunningTimerStartsItAgain",
     [](CaseLog& r) {
         Zyl::ClockTimer once, repeating;
         int calls = 0;
         once.setSingleShot(true);
         once.onTimeout(r.handler("once", &once, [&] { ++calls; }));
         repeating.onTimeout(r.handler("repeating", &repeating, [&] {
             if (++calls == 2)
                 repeating.stop();
         }));
         once.start(200);
         repeating.start(200);
         r.clock.wait(60);
         once.start();
         repeating.start(30);
         r.clock.waitFor([&] { return calls == 3; });
     },
     {{"repeating", 90, 1, true}, {"repeating", 120, 1, true}, {"once", 260, 1, false}}},
    {"SingleShotsFireOnceAndNotForAContextGone",
     [](CaseLog& r) {
         Zyl::ClockTimer once;
         int calls = 0;
         once.setSingleShot(true);
         once.onTimeout(r.handler("once", &once, [&] { ++calls; }));
         once.start(40);
         QObject kept;
         auto gone = std::make_unique<QObject>();
         Zyl::ClockTimer::singleShot(20, &kept, r.handler("kept", nullptr, [&] { ++calls; }));
         Zyl::ClockTimer::singleShot(10, gone.get(), r.handler("gone", nullptr));
         gone.reset();
         r.clock.waitFor([&] { return calls == 2; });
     },
     {{"kept", 20, 1, false}, {"once", 40, 1, false}}},
    {"ATimerStartedAgainInItsHandlerIsANewOne",
     // Started again from its own call, then a nested loop: the new start
     // is not the call under way, so it fires inside.
     [](CaseLog& r) {
         Zyl::ClockTimer repeating;
         int calls = 0;
         repeating.onTimeout(r.handler("repeating", &repeating, [&] {
             if (++calls == 1) {
                 repeating.start(20);
                 r.clock.waitFor([&] { return calls == 3; });
             }
             if (calls == 4)
                 repeating.stop();
         }));
         repeating.start(25);
         r.clock.waitFor([&] { return calls == 4; });
     },
     {{"repeating", 25, 1, true}, {"repeating", 45, 2, true}, {"repeating", 65, 2, true}, {"repeating", 85, 1, true}}},
};

enum class Kind { Qt, Stepped };

class BothClocks : public ::testing::TestWithParam<std::tuple<int, Kind>> {};

TEST_P(BothClocks, GiveQtsCalls)
{
    const ClockCase& c = kClockCases[std::get<0>(GetParam())];
    const bool stepped = std::get<1>(GetParam()) == Kind::Stepped;
    EnsureApp();
    Zyl::StepClock::Use(stepped);
    std::unique_ptr<Driver> driver;
    if (stepped)
        driver = std::make_unique<SteppedDriver>();
    else
        driver = std::make_unique<QtDriver>();
    CaseLog run{*driver, {}, 0};
    c.run(run);
    driver->wait(40); // nothing follows
    Zyl::StepClock::Use(false);

    ASSERT_EQ(run.calls.size(), c.calls.size()) << ::testing::PrintToString(run.calls);
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
        const Call& got = run.calls[i];
        const Call& want = c.calls[i];
        SCOPED_TRACE(::testing::PrintToString(run.calls));
        EXPECT_EQ(got.what, want.what) << "call " << i;
        EXPECT_EQ(got.depth, want.depth) << "call " << i;
        EXPECT_EQ(got.active, want.active) << "call " << i;
        // The times are Qt's; its own clock keeps them only as well as the
        // machine lets it, so there the calls, their order and depth are
        // judged and the times only shown (the trace above).
        if (stepped) {
            EXPECT_EQ(got.at, want.at) << "call " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BothClocks,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kClockCases))),
                                            ::testing::Values(Kind::Qt, Kind::Stepped)),
                         [](const ::testing::TestParamInfo<BothClocks::ParamType>& info) {
                             return std::string(kClockCases[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) == Kind::Stepped ? "_Stepped" : "_Qt");
                         });

} // namespace
