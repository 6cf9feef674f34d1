# The clocks of Qt's and the machine's that only the program's clock
# (src/platform/clock) may use (scripts/check-clock): each a pattern and
# what it names. Anything else the program times goes through
# Zyl::ClockTimer, which a walk moves with its steps; Qt's timers and
# animations would fire by the machine's speed instead, and a sleep waits
# on the machine's time while the walk's clock stands still.
# With CHECK_CLOCK_PLACEMENT set, only the others than Qt's timers: the
# placement's looks at a showing (src/ui/WindowPlacement.cpp) may use those.
my @timers = (
  [qr/\bQTimer\b/, "a timer of Qt's (Zyl::ClockTimer)"],
  [qr/\bQBasicTimer\b|\bQChronoTimer\b/, "a timer of Qt's (Zyl::ClockTimer)"],
  [qr/\bstartTimer\s*\(/, "an object's own timer (Zyl::ClockTimer)"],
);
my @others = (
  # QAbstractAnimation and its kind, groups and pauses among them; a movie
  # plays its frames the same way.
  [qr/\bQ\w*Animation(Group)?\b|\bQMovie\b/, "an animation, on Qt's clock (Zyl::ClockTimer)"],
  [qr/\bQTimeLine\b/, "a time line, on Qt's clock (Zyl::ClockTimer)"],
  # A button's or a slider's repeat while held.
  [qr/\bsetAutoRepeat\w*\s*\(|\bsetRepeatAction\s*\(/, "auto-repeat, on Qt's clock (Zyl::ClockTimer)"],
  [qr/\b(sleep|msleep|usleep|nanosleep|clock_nanosleep|sleep_for|sleep_until|Pa_Sleep|qSleep|qWait|qWaitFor)\s*\(/,
   "a sleep, on the machine's time (Zyl::ClockTimer)"],
);
$ENV{CHECK_CLOCK_PLACEMENT} ? @others : (@timers, @others);
