#!/usr/bin/env bash
# scripts/check-files on small trees: a clean one passes (in-memory devices,
# comments, texts and the file layer itself), each way of opening a file
# outside the file layer fails and names the file.
set -u
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
cases=0

tree() { # files as "path|line of code" pairs
  rm -rf "$tmp/t"; mkdir -p "$tmp/t"
  for pair in "$@"; do
    local f=${pair%%|*} code=${pair#*|}
    mkdir -p "$tmp/t/$(dirname "$f")"
    printf '%s\n' "$code" >> "$tmp/t/$f"
  done
}
expect() { # expected exit code, case name, text the output must hold
  local out rc
  cases=$((cases + 1))
  out=$("$check" "$tmp/t" 2>&1); rc=$?
  if [ "$rc" -ne "$1" ]; then
    echo "FAIL $2: exit $rc, expected $1"; echo "$out"; failures=$((failures + 1))
  elif [ "$1" -ne 0 ] && ! grep -qF "$3" <<<"$out"; then
    echo "FAIL $2: no line names $3"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok   $2"
  fi
}

tree 'src/display/P.cpp|QBuffer buffer(&svg); buffer.open(QIODevice::WriteOnly);' \
     'src/display/P.cpp|QSvgGenerator generator; generator.setOutputDevice(&buffer);' \
     'src/ui/O.cpp|QPdfWriter writer(&buffer);' \
     'src/ui/O.cpp|std::ostringstream text; std::stringstream more;' \
     'src/display/S.cpp|m_painter.save(); p.restore();' \
     'src/platform/velk/L.cpp|return g_messages.load(std::memory_order_relaxed);' \
     'src/platform/mixer/A.cpp|int AlsaMixer::open(int deviceId, Notify notify)' \
     'src/ui/H.cpp|return QFile::exists(path) ? path : QString();' \
     'src/ui/C.cpp|// std::ofstream out(path); QSettings s(path, QSettings::IniFormat);' \
     'src/ui/C.cpp|/* fopen(path, "w") in a block' \
     'src/ui/C.cpp|   QFile f(path); still the comment */ int x;' \
     'src/ui/C.cpp|ShowWarning(QStringLiteral("cannot fopen( or QSettings here"));' \
     'src/ui/C.cpp|#include <QSettings>' \
     'src/platform/files/Files.cpp|QFile file(path); const int fd = ::open(name, O_WRONLY); std::ofstream o;'
expect 0 "clean tree"

for c in \
  'std::ofstream out(path.toStdString());|a file stream' \
  'std::ifstream in(name);|a file stream' \
  'QFile file(path); file.open(QIODevice::WriteOnly);|a file object' \
  'QSaveFile save(path);|a file object' \
  'if (!QFile(path).open(QIODevice::ReadOnly)) return;|a file object' \
  'QFile::copy(from, to);|a file copied' \
  'FILE* f = fopen(name, "wb");|a C file' \
  'const int fd = ::open(name, O_RDONLY);|a system open' \
  'QSettings settings(placeFilePath(), QSettings::IniFormat);|QSettings' \
  'printer.setOutputFileName(path);|a printer writing its own file' \
  'QPdfWriter writer(path);|a PDF writer on a file name' \
  'generator.setFileName(path);|a file name given' \
  'image.save(path, "PNG");|an image saved' \
  'QImage page(stem + ".png");|an image' \
  'const QPixmap icon(iconPath);|an image read from a path' \
  'QImageWriter writer;|an image file reader or writer'; do
  code=${c%%|*} why=${c#*|}
  tree "src/display/Bypass.cpp|$code" 'src/ui/O.cpp|QBuffer buffer;'
  expect 1 "$code" "src/display/Bypass.cpp:1: $why"
done

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
