#!/usr/bin/env bash
# scripts/check-clock on small trees: a clean one passes (the clock itself,
# the placement's looks, comments and texts, the program's clock used
# elsewhere, a key event's own repeat), each way of timing on Qt's clock or
# the machine's outside them fails and names the file (the placement's
# looks may have a timer of Qt's, nothing else); then on built trees, the
# ways the text pass does not see by their spelling.
set -u
check=$1
# shellcheck source=check_trees.sh
. "$(dirname "$0")/check_trees.sh"

clean='src/platform/clock/Clock.cpp|m_qt = new QTimer(QCoreApplication::instance());'
tree '%s\n' "$clean" \
     'src/ui/WindowPlacement.cpp|QTimer::singleShot(0, window, [] {});' \
     'src/ui/T.h|// a QTimer would fire by the machine; startTimer( too' \
     'src/ui/T.h|ShowNotice(QStringLiteral("QTimer in a text"));' \
     'src/acquisition/ui/S.cpp|Zyl::ClockTimer m_stop; m_stop.start(3000); Zyl::ClockTimer::singleShot(0, this, f);' \
     'src/platform/clock/Clock.h|QThread::msleep(1); QVariantAnimation fade; QTimeLine line;' \
     'src/ui/K.cpp|if (!event->isAutoRepeat()) m_cursor.keyUp(key, event->isAutoRepeat());' \
     'src/ui/K.cpp|// a sleep( here, a QPropertyAnimation or setAutoRepeat( would not replay'
expect 0 "clean tree"

expect_bypasses src/distortion/ui/Bypass.cpp "$clean" \
  'QTimer* m_timer = new QTimer(this);|a timer of Qt'"'"'s' \
  'QTimer::singleShot(100, this, [this] { tick(); });|a timer of Qt'"'"'s' \
  'QBasicTimer m_repeat;|a timer of Qt'"'"'s' \
  'm_id = startTimer(30);|an object'"'"'s own timer' \
  'auto* fade = new QVariantAnimation(this);|an animation' \
  'auto* slide = new QPropertyAnimation(w, "pos", this);|an animation' \
  'QSequentialAnimationGroup steps;|an animation' \
  'QTimeLine line(1000);|a time line' \
  'm_more->setAutoRepeat(true);|auto-repeat' \
  'm_more->setProperty("autoRepeat", true);|auto-repeat' \
  'QThread::msleep(20);|a sleep' \
  'std::this_thread::sleep_for(std::chrono::milliseconds(5));|a sleep' \
  'usleep(1000);|a sleep' \
  'QTest::qWait(50);|a sleep'

# The placement's looks may have a timer of Qt's, nothing else.
tree '%s\n' "$clean" 'src/ui/WindowPlacement.cpp|QTimer::singleShot(0, window, [] {}); QThread::msleep(5);'
expect 1 "a sleep in the placement's looks" "src/ui/WindowPlacement.cpp:1: a sleep"

# -- built code --
built_prelude='#include <QTimer>
#include <QObject>
#include <QPushButton>
#include <QThread>
#include <QTimeLine>
#include <QVariantAnimation>
#include <chrono>
#include <thread>'
built_tree built-clean 'src/platform/clock/Clock.cpp|QTimer t; t.start(5); (void)path; (void)name;' \
  'src/ui/WindowPlacement.cpp|QTimer::singleShot(0, [] {}); (void)path; (void)name;'
built_tree built-bypass \
  'src/overlay/ui/Macro.cpp|#define LATER(ms, f) QT##imer::singleShot(ms, f)\nLATER(5, [] {}); (void)path; (void)name;' \
  'src/overlay/ui/Alias.cpp|#define TICK(n) QT##n\nTICK(imer) t; t.start(5); (void)path; (void)name;' \
  'src/overlay/ui/Fade.cpp|#define ANIM(k) Q##k##Animation\nANIM(Variant) a; a.start(); (void)path; (void)name;' \
  'src/overlay/ui/Line.cpp|#define LINE(x) QTime##x\nLINE(Line) t(100); t.start(); (void)path; (void)name;' \
  'src/overlay/ui/Held.cpp|#define HOLD(b) b.setAuto##Repeat(true)\nQPushButton b; HOLD(b); (void)path; (void)name;' \
  'src/overlay/ui/Nap.cpp|#define NAP(f) QThread::f(5)\nNAP(msleep); (void)path; (void)name;' \
  'src/overlay/ui/Wait.cpp|#define WAIT std::this_thread::sleep_##for\nWAIT(std::chrono::milliseconds(5)); (void)path; (void)name;' \
  'src/ui/WindowPlacement.cpp|#define ANIM(k) Q##k##Animation\nQTimer::singleShot(0, [] {}); ANIM(Variant) a; (void)path; (void)name;'
build_trees built-clean built-bypass
expect_built 0 built-clean
expect_built 1 built-bypass \
  "src/overlay/ui/Macro.cpp: in the built code: a timer of Qt's" \
  "src/overlay/ui/Alias.cpp: in the built code: a timer of Qt's" \
  "src/overlay/ui/Fade.cpp: in the built code: an animation" \
  "src/overlay/ui/Line.cpp: in the built code: a time line" \
  "src/overlay/ui/Held.cpp: in the built code: auto-repeat" \
  "src/overlay/ui/Nap.cpp: in the built code: a sleep" \
  "src/overlay/ui/Wait.cpp: in the built code: a sleep" \
  "src/ui/WindowPlacement.cpp: in the built code: an animation"

expect_unreadable_builds

finish
