#!/usr/bin/env bash
# scripts/check-clock on small trees: a clean one passes (the clock itself,
# the placement's looks, comments and texts, the program's clock used
# elsewhere), each way of timing on Qt's clock outside them fails and names
# the file; then on built trees, the ways the text pass does not see by
# their spelling.
set -u
check=$1
# shellcheck source=check_trees.sh
. "$(dirname "$0")/check_trees.sh"

clean='src/platform/clock/Clock.cpp|m_qt = new QTimer(QCoreApplication::instance());'
tree '%s\n' "$clean" \
     'src/ui/WindowPlacement.cpp|QTimer::singleShot(0, window, [] {});' \
     'src/ui/T.h|// a QTimer would fire by the machine; startTimer( too' \
     'src/ui/T.h|ShowNotice(QStringLiteral("QTimer in a text"));' \
     'src/acquisition/ui/S.cpp|Zyl::ClockTimer m_stop; m_stop.start(3000); Zyl::ClockTimer::singleShot(0, this, f);'
expect 0 "clean tree"

expect_bypasses src/distortion/ui/Bypass.cpp "$clean" \
  'QTimer* m_timer = new QTimer(this);|a timer of Qt'"'"'s' \
  'QTimer::singleShot(100, this, [this] { tick(); });|a timer of Qt'"'"'s' \
  'QBasicTimer m_repeat;|a timer of Qt'"'"'s' \
  'm_id = startTimer(30);|an object'"'"'s own timer'

# -- built code --
built_prelude='#include <QTimer>
#include <QObject>'
built_tree built-clean 'src/platform/clock/Clock.cpp|QTimer t; t.start(5); (void)path; (void)name;' \
  'src/ui/WindowPlacement.cpp|QTimer::singleShot(0, [] {}); (void)path; (void)name;'
built_tree built-bypass \
  'src/overlay/ui/Macro.cpp|#define LATER(ms, f) QT##imer::singleShot(ms, f)\nLATER(5, [] {}); (void)path; (void)name;' \
  'src/overlay/ui/Alias.cpp|#define TICK(n) QT##n\nTICK(imer) t; t.start(5); (void)path; (void)name;'
build_trees built-clean built-bypass
expect_built 0 built-clean
expect_built 1 built-bypass \
  "src/overlay/ui/Macro.cpp: in the built code: a timer of Qt's" \
  "src/overlay/ui/Alias.cpp: in the built code: a timer of Qt's"

finish
