#!/usr/bin/env bash
# scripts/check-layers on small trees: a clean one passes, each forbidden
# edge fails and names the file; then on built trees, where what the
# compiler included is judged, however the include was spelled.
set -u
check=$1
# shellcheck source=check_trees.sh
. "$(dirname "$0")/check_trees.sh"
inc='#include %s\nint x;\n'

tree "$inc" 'src/platform/dovrin/Fft.cpp|"platform/dovrin/Fft.h"' 'src/document/A.cpp|"platform/velk/Velk.h"' \
     'src/analysis/R.cpp|"document/Axes.h"' 'src/acquisition/ui/W.cpp|"ui/ToolWindow.h"' \
     'src/ui/K.cpp|"display/GraphRenderer.h"' 'src/app/M.cpp|"acquisition/ui/W.h"' 'src/display/D.cpp|<QPainter>' \
     'src/overlay/ui/O.cpp|"overlay/ui/Average.h"' 'src/overlay/ui/P.cpp|"ui/GraphCanvas.h"'
expect 0 "clean tree"
tree "$inc" 'src/platform/velk/V.cpp|"document/Numbers.h"'; expect 1 "platform on document" "src/platform/velk/V.cpp"
tree "$inc" 'src/document/A.cpp|"analysis/Recalculate.h"'; expect 1 "document on analysis" "src/document/A.cpp"
tree "$inc" 'src/analysis/R.cpp|"display/Axes.h"'; expect 1 "engine on display" "src/analysis/R.cpp"
tree "$inc" 'src/acquisition/E.cpp|"acquisition/ui/RecPlayfrm.h"'; expect 1 "core on its window" "src/acquisition/E.cpp"
tree "$inc" 'src/overlay/ui/O.cpp|"app/MainGraph.h"'; expect 1 "window on app" "src/overlay/ui/O.cpp"
tree "$inc" 'bench/b.cpp|"app/ORV_32.h"'; expect 1 "benchmark on app" "bench/b.cpp"
tree "$inc" 'src/ui/K.cpp|"analysis/ui/ETC.h"'; expect 1 "kit on a window" "src/ui/K.cpp"
tree "$inc" 'src/document/W.cpp|<QDialog>'; expect 1 "core on a widget" "src/document/W.cpp"
tree "$inc" 'src/document/W.cpp|<QtWidgets/QWidget>'; expect 1 "core on a widget by its module" "src/document/W.cpp"
tree "$inc" 'src/overlay/ui/O.cpp|"overlay/ui/Average.h"' 'src/overlay/ui/P.cpp|"acquisition/ui/RecPlayfrm.h"'
expect 1 "window on another folder's window" "src/overlay/ui/P.cpp"
tree "$inc" 'src/document/ui/MainGraph.cpp|"document/ui/ColorForm.h"' 'src/document/ui/N.cpp|"overlay/ui/OverlayGraph.h"'
expect 1 "measurement window on another folder's window" "src/document/ui/N.cpp"

# -- built code --
built_tree built-clean 'src/display/D.cpp|#include <QtGui/QPainter>\nint d;' 'src/display/Axes.h|#pragma once\n#include <QtCore/QString>' \
  'src/overlay/ui/O.cpp|#include <QtWidgets/QWidget>\n#include "display/Axes.h"\nint o;'
built_tree built-widget 'src/document/W.cpp|#include <QtWidgets/QWidget>\nint w;'
# Spelled so that no text pass sees it: through a macro, and by way of a
# core header made from the window's.
built_tree built-hidden 'src/display/Look.h|#pragma once\n#define ZYL_LOOK <QtWidgets/QLabel>\n#define ZYL_VIEW "ui/View.h"' \
  'src/ui/View.h|#pragma once\nint view();' \
  'src/display/D.cpp|#include "display/Look.h"\n#include ZYL_LOOK\nint d;' \
  'src/analysis/R.cpp|#include "display/Look.h"\n#include ZYL_VIEW\nint r;'
build_trees built-clean built-widget built-hidden
expect_built 0 built-clean
expect_built 1 built-widget "src/document/W.cpp: includes <QtWidgets/QWidget> (in the built code) (core code uses no widgets)"
expect_built 1 built-hidden "src/display/D.cpp: includes <QtWidgets/QLabel> (in the built code) (core code uses no widgets)" \
  "src/analysis/R.cpp: includes ui/View.h (in the built code) (core code includes no window)"

expect_unreadable_builds
finish
