# The functions of Qt's clocks and the machine's that only the program's
# clock may call (scripts/check-clock, on the built objects): each a pattern
# on a demangled symbol name and what it names. Whatever the spelling: a
# QTimer made, started or asked for a single shot, an object's own timer, a
# basic timer; an animation or a time line of any kind; a button's or a
# slider's auto-repeat; a sleep of Qt's, the C++ library's or the system's.
# With CHECK_CLOCK_PLACEMENT set, only the others than Qt's timers (see
# rules/clock.pl).
my @timers = (
  [qr/^QTimer::/, "a timer of Qt's (Zyl::ClockTimer)"],
  [qr/^QObject::startTimer\(/, "an object's own timer (Zyl::ClockTimer)"],
  [qr/^QBasicTimer::/, "a timer of Qt's (Zyl::ClockTimer)"],
);
my @others = (
  # A class of the kind made, called or derived from.
  [qr/^(?:(?:vtable|typeinfo) for )?Q(?:(?:Abstract|Variant|Property|Pause)Animation|(?:Sequential|Parallel)?AnimationGroup|Movie)(?:::|$)/,
   "an animation, on Qt's clock (Zyl::ClockTimer)"],
  [qr/^(?:(?:vtable|typeinfo) for )?QTimeLine(?:::|$)/, "a time line, on Qt's clock (Zyl::ClockTimer)"],
  [qr/^QAbstractButton::setAutoRepeat|^QAbstractSlider::setRepeatAction\(/, "auto-repeat, on Qt's clock (Zyl::ClockTimer)"],
  [qr/^QThread::(sleep|msleep|usleep)\(|^QTest::(qSleep|qWait)|^std::this_thread::__sleep_for\(/,
   "a sleep, on the machine's time (Zyl::ClockTimer)"],
  [qr/^(__)?(sleep|usleep|nanosleep|clock_nanosleep|thrd_sleep|Pa_Sleep)(64)?$/, "a sleep, on the machine's time (Zyl::ClockTimer)"],
);
$ENV{CHECK_CLOCK_PLACEMENT} ? @others : (@timers, @others);
