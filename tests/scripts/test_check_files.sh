#!/usr/bin/env bash
# scripts/check-files on small trees: a clean one passes (in-memory devices,
# comments, texts and the file layer itself), each way of opening a file
# outside the file layer fails and names the file. Then on built trees: each
# way of opening, making, renaming or removing a file by its path, in the
# spellings a text pass lets through, compiled into an object outside the
# file layer, is caught in the built code.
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
     'src/platform/files/Files.cpp|QFile file(path); const int fd = ::open(name, O_WRONLY); std::ofstream o;' \
     'src/ui/VolumeControl.cpp|if (!QProcess::startDetached(executable, QStringList(), QString(), &pid)) return false;' \
     'src/ui/R.cpp|const int i = QRandomGenerator::system()->bounded(3); std::remove(v.begin(), v.end(), 0); m_items.remove(2);' \
     'tests/support/F.cpp|QFile f(path); f.open(QIODevice::WriteOnly); QProcess::execute(program);' \
     'bench/B.cpp|FILE* f = fopen(name, "w");'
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
  'QImageWriter writer;|an image file reader or writer' \
  'syscall(SYS_openat, AT_FDCWD, name, O_RDONLY);|a raw system call' \
  'QProcess::execute("sh", {"-c", "echo x > " + p});|a program run' \
  'QProcess::startDetached("sh", {"-c", "echo x > " + p});|a program run' \
  'execve("/bin/sh", argv, envp);|a shell or program run' \
  'FILE* p = popen(name, "r");|a shell or program run' \
  'const int r = std::system(name);|a shell or program run' \
  'const int fd = open(name, O_RDONLY);|a system open' \
  'const int fd = open(path.toLocal8Bit().constData(), O_WRONLY, 0644);|a system open' \
  'unlink(name);|a file renamed, removed' \
  'std::filesystem::remove(p);|a file copied, renamed, removed' \
  'auto f = std::make_unique<QFile>(path);|a file object' \
  'QLockFile lock(path);|a file object' \
  'SNDFILE* s = sf_open(name, SFM_READ, &info);|a sound file' \
  'fftwf_export_wisdom_to_filename(name);|FFTW wisdom'
# Wherever its folder lies, a source of the program is judged; the volume
# control may start its program, and only start it.
tree "$line" 'helper/Helper.cpp|FILE* f = fopen(name, "w");'
expect 1 "a helper library beside src" "helper/Helper.cpp:1: a C file"
tree "$line" 'src/ui/VolumeControl.cpp|QProcess::execute(program);'
expect 1 "the volume control running a program" "src/ui/VolumeControl.cpp:1: a program run"

# -- built code --
built_prelude='#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLockFile>
#include <QPdfWriter>
#include <QPixmap>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QtPrintSupport/QPrinter>
#include <QtSvg/QSvgGenerator>
#include <fcntl.h>
#include <fftw3.h>
#include <sndfile.hh>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>'
# Each: the code, what the built-code line names.
forms=(
  # The spellings that passed the text pass before it judged the code.
  'auto f = std::make_unique<QFile>(path); (void)f->open(QIODevice::WriteOnly);|a file object on a name'
  'auto s = std::make_shared<QSaveFile>(path); (void)s->open(QIODevice::WriteOnly);|a file object on a name'
  'auto w = std::make_unique<QPdfWriter>(path); w->newPage();|a PDF writer on a file name'
  'const int fd = open(name, O_RDONLY); (void)fd;|a C or system file open'
  'const int fd = openat(AT_FDCWD, name, O_RDONLY); (void)fd;|a C or system file open'
  'SF_INFO info{}; SNDFILE* s = sf_open(name, SFM_READ, &info); sf_close(s);|a sound file opened by libsndfile'
  'SndfileHandle h(name); (void)h.frames();|a sound file opened by libsndfile'
  'fftwf_export_wisdom_to_filename(name);|FFTW wisdom read from or written to a file'
  'std::filesystem::copy_file(name, "copy");|a file copied, renamed, removed or made through std::filesystem'
  'QProcess p; p.setStandardOutputFile(path);|a process'"'"'s input or output file'
  'QLockFile lock(path); (void)lock.tryLock();|a file object on a name'
  'FILE* p = popen(name, "r"); (void)p;|a shell or program run by path'
  'const int r = system(name); (void)r;|a shell or program run by path'
  'QPixmap pixmap(8, 8); (void)pixmap.save(\n    path);|an image saved or loaded by name'
  '#define ZYL_OPEN fopen\nFILE* f = ZYL_OPEN(name, "w"); (void)f;|a C or system file open'
  # Other ways: each must stay caught.
  'std::ofstream out; out.open(name);|a file stream'
  'std::ifstream in(name); (void)in.get();|a file stream'
  'std::filesystem::rename(name, "other");|a file copied, renamed, removed or made through std::filesystem'
  'std::filesystem::remove(name);|a file copied, renamed, removed or made through std::filesystem'
  'std::rename(name, "other");|a file renamed, removed or made by the C library'
  'unlink(name);|a file renamed, removed or made by the C library'
  'std::remove(name);|a file renamed, removed or made by the C library'
  'QFile::remove(path);|a named file opened, copied, renamed or removed'
  'QFile::rename(path, QStringLiteral("old"));|a named file opened, copied, renamed or removed'
  'QTemporaryFile t; (void)t.open();|a temporary file'
  'QSvgGenerator g; g.setFileName(path);|an SVG written to a file name'
  'QImageReader r(path); (void)r.read();|an image file reader or writer on a name'
  'QImage i; (void)i.load(path);|an image saved or loaded by name'
  'QSettings s(path, QSettings::IniFormat); s.sync();|QSettings'
  'QPrinter p; p.setOutputFileName(path);|a printer writing its own file'
  'fftw_import_wisdom_from_filename(name);|FFTW wisdom read from or written to a file'
  'QProcess p; p.setStandardInputFile(path);|a process'"'"'s input or output file'
  'FILE* f = freopen(name, "r", stdin); (void)f;|a C or system file open'
  'const int fd = creat(name, 0644); (void)fd;|a C or system file open'
  # A raw system call, a program run: each can do anything to a file.
  'syscall(SYS_openat, AT_FDCWD, name, O_RDONLY);|a raw system call'
  'std::jthread t([name] { syscall(SYS_openat, AT_FDCWD, name, O_RDONLY); });|a raw system call'
  'QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), "echo x > " + path});|a program run'
  '(void)QProcess::startDetached(path);|a program run'
  'char* argv[] = {nullptr}; execve("/bin/sh", argv, nullptr);|a shell or program run'
)
# All in one tree, each in a file of its own, each file named in a line of
# its own.
sources=() wants=()
for i in "${!forms[@]}"; do
  sources+=("src/display/Form$i.cpp|${forms[$i]%%|*}")
  wants+=("src/display/Form$i.cpp: in the built code: ${forms[$i]#*|}")
done
# And a helper library in a folder beside src/, linked into the program.
built_tree forms "${sources[@]}" 'helper/Helper.cpp|FILE* f = fopen(name, "w"); (void)f; (void)path;'
# A .cc file is built and judged as any other.
built_tree cc 'src/display/Bypass.cc|QFile f(path); (void)f.open(QIODevice::ReadOnly);'
# In memory, looking at files, a folder, a name chosen: all allowed; the
# file layer itself opens files; the volume control starts its program;
# the library's own waits make raw system calls; test code is no part of
# the program.
built_tree clean 'src/display/Clean.cpp|QBuffer b; QPdfWriter w(&b); QSvgGenerator g; g.setOutputDevice(&b);\nQImage i(4, 4, QImage::Format_RGB32); i.fill(0); (void)QFile::exists(path);\n(void)QFileInfo(path).size(); (void)QDir().mkpath(path); (void)name;' \
  'src/platform/files/Files.cpp|QFile f(path); (void)f.open(QIODevice::WriteOnly); std::rename(name, "b");' \
  'src/ui/VolumeControl.cpp|qint64 pid = 0; (void)QProcess::startDetached(path, {}, {}, &pid); (void)name;' \
  'src/app/Wait.cpp|std::jthread warmUp([] {}); (void)path; (void)name;' \
  'tests/support/Fixture.cpp|QFile f(path); (void)f.open(QIODevice::WriteOnly); (void)name;'
build_trees forms cc clean
expect_built 1 forms "${wants[@]}" "helper/Helper.cpp: in the built code: a C or system file open" \
  "helper/Helper.cpp:4: a C file"
expect_built 1 cc "src/display/Bypass.cc: in the built code: a file object on a name"
expect_built 0 clean
# A source of the program the build did not compile cannot be judged; a
# build that cannot be read judges nothing.
printf 'void later() {}\n' > "$tmp/clean/src/display/Later.cc"
expect_built 1 clean "src/display/Later.cc: not built"
expect_unreadable_builds

finish
