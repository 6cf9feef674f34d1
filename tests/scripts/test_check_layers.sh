#!/usr/bin/env bash
# scripts/check-layers on small trees: a clean one passes, each forbidden
# edge fails and names the file.
set -u
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

tree() { # files as "path|include" pairs
  rm -rf "$tmp/t"; mkdir -p "$tmp/t"
  for pair in "$@"; do
    local f=${pair%%|*} inc=${pair#*|}
    mkdir -p "$tmp/t/$(dirname "$f")"
    printf '#include %s\nint x;\n' "$inc" >> "$tmp/t/$f"
  done
}
expect() { # expected exit code, case name
  local out rc
  out=$("$check" "$tmp/t" 2>&1); rc=$?
  if [ "$rc" -ne "$1" ]; then
    echo "FAIL $2: exit $rc, expected $1"; echo "$out"; failures=$((failures + 1))
  elif [ "$1" -ne 0 ] && ! grep -q "$3" <<<"$out"; then
    echo "FAIL $2: no line names $3"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok   $2"
  fi
}

tree 'src/platform/dovrin/Fft.cpp|"platform/dovrin/Fft.h"' 'src/document/A.cpp|"platform/velk/Velk.h"' \
     'src/analysis/R.cpp|"document/Axes.h"' 'src/acquisition/ui/W.cpp|"ui/ToolWindow.h"' \
     'src/ui/K.cpp|"display/GraphRenderer.h"' 'src/app/M.cpp|"acquisition/ui/W.h"' 'src/display/D.cpp|<QPainter>' \
     'src/overlay/ui/O.cpp|"overlay/ui/Average.h"' 'src/overlay/ui/P.cpp|"ui/GraphCanvas.h"'
expect 0 "clean tree"
tree 'src/platform/velk/V.cpp|"document/Numbers.h"'; expect 1 "platform on document" "src/platform/velk/V.cpp"
tree 'src/document/A.cpp|"analysis/Recalculate.h"'; expect 1 "document on analysis" "src/document/A.cpp"
tree 'src/analysis/R.cpp|"display/Axes.h"'; expect 1 "engine on display" "src/analysis/R.cpp"
tree 'src/acquisition/E.cpp|"acquisition/ui/RecPlayfrm.h"'; expect 1 "core on its window" "src/acquisition/E.cpp"
tree 'src/overlay/ui/O.cpp|"app/MainGraph.h"'; expect 1 "window on app" "src/overlay/ui/O.cpp"
tree 'bench/b.cpp|"app/ORV_32.h"'; expect 1 "benchmark on app" "bench/b.cpp"
tree 'src/ui/K.cpp|"analysis/ui/ETC.h"'; expect 1 "kit on a window" "src/ui/K.cpp"
tree 'src/document/W.cpp|<QDialog>'; expect 1 "core on a widget" "src/document/W.cpp"
tree 'src/overlay/ui/O.cpp|"overlay/ui/Average.h"' 'src/overlay/ui/P.cpp|"acquisition/ui/RecPlayfrm.h"'
expect 1 "window on another folder's window" "src/overlay/ui/P.cpp"
tree 'src/document/ui/MainGraph.cpp|"document/ui/ColorForm.h"' 'src/document/ui/N.cpp|"overlay/ui/OverlayGraph.h"'
expect 1 "measurement window on another folder's window" "src/document/ui/N.cpp"

echo "$((11 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
