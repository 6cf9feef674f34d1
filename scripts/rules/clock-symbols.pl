# The functions that start a timer of Qt's, which only the program's clock
# and the placement's looks may call (scripts/check-clock, on the built
# objects): each a pattern on a demangled symbol name and what it names.
# Whatever the spelling: a QTimer made, started or asked for a single shot,
# an object's own timer, a basic timer.
(
  [qr/^QTimer::/, "a timer of Qt's (Zyl::ClockTimer)"],
  [qr/^QObject::startTimer\(/, "an object's own timer (Zyl::ClockTimer)"],
  [qr/^QBasicTimer::/, "a timer of Qt's (Zyl::ClockTimer)"],
);
