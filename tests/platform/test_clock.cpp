// The stepped clock a walk runs the program's timers on: what fires, in
// which order, and that a chain of zero-delay timers cannot run away.

#include "platform/clock/Clock.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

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
