# The timers of Qt's that only the program's clock (src/platform/clock) and
# the placement's looks at a showing (src/ui/WindowPlacement.cpp) may use
# (scripts/check-clock): each a pattern and what it names. Anything else
# the program times goes through Zyl::ClockTimer, which a walk moves with
# its steps; a timer of Qt's would fire by the machine's speed instead.
(
  [qr/\bQTimer\b/, "a timer of Qt's (Zyl::ClockTimer)"],
  [qr/\bQBasicTimer\b|\bQChronoTimer\b/, "a timer of Qt's (Zyl::ClockTimer)"],
  [qr/\bstartTimer\s*\(/, "an object's own timer (Zyl::ClockTimer)"],
);
