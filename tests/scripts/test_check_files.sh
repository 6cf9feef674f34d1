#!/usr/bin/env bash
# scripts/check-files on small trees: a clean one passes (in-memory devices,
# comments, texts and the file layer itself), each way of opening a file
# outside the file layer fails and names the file.
set -u
check=$1
# shellcheck source=check_trees.sh
. "$(dirname "$0")/check_trees.sh"
line='%s\n'

tree "$line" 'src/display/P.cpp|QBuffer buffer(&svg); buffer.open(QIODevice::WriteOnly);' \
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

expect_bypasses src/display/Bypass.cpp 'src/ui/O.cpp|QBuffer buffer;' \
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
  'QImageWriter writer;|an image file reader or writer'

finish
