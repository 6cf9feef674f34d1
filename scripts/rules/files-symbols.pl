# The functions that open, create, rename or remove a file by its path
# (or run a shell, which may do any of that), which only the file layer's
# objects may call (scripts/check-files, on the built objects): each a
# pattern on a demangled symbol name and what it names. A C function is
# its bare name; a C++ one has its parameters.
#
# Allowed outside the layer, because they open no file by a path of ours:
# QFileDialog (it chooses a name; the layer opens it), QFile::exists and
# QFileInfo (they look, not open), QDir's paths and QDir::mkpath (a
# folder, no file), libsndfile's sf_open_virtual and FFTW's wisdom to or
# from a string (memory), QSvgGenerator and QPdfWriter on a device, images,
# icons and pixmaps made in memory, and whatever the system libraries do
# inside themselves (it is not in our objects, or only in their own inline
# code: scripts/scan-objects tells that apart). The few places that may run
# a program are in scripts/rules/files-allowed.pl.
use File::Basename qw(dirname);
my @allowed = do(dirname(__FILE__) . '/files-allowed.pl');
my $qstr = qr/QString const&|QStringView|QAnyStringView|char const\*|QByteArray const&/;
(
  @allowed,
  # Qt's files on a name, and what they do to a named file.
  [qr/^(QFile|QSaveFile|QTemporaryFile|QLockFile)::\1\((?!\))/, "a file object on a name"],
  [qr/^QTemporaryFile::QTemporaryFile\(\)/, "a temporary file"],
  [qr/^QTemporaryFile::createNativeFile/, "a temporary file"],
  [qr/^(QFile|QSaveFile|QTemporaryFile)::open\((?!_IO_FILE|FILE|int\b)/, "a file opened"],
  [qr/^(QFile|QFileDevice|QSaveFile|QTemporaryFile)::(setFileName|copy|rename|remove|link|resize|moveToTrash)\(/,
   "a named file opened, copied, renamed or removed"],
  [qr/^QLockFile::/, "a lock file"],
  [qr/^QDir::(remove|rename|rmdir|rmpath|removeRecursively)\(/, "a file removed or renamed"],
  [qr/^QSettings::QSettings\(/, "QSettings (settings go through Files::IniSettings)"],
  # Drawings, printers and images on a name.
  [qr/^QPdfWriter::QPdfWriter\((?!QIODevice)/, "a PDF writer on a file name"],
  [qr/^QPrinter::setOutputFileName\(/, "a printer writing its own file"],
  [qr/^QSvgGenerator::setFileName\(/, "an SVG written to a file name"],
  [qr/^(QImage|QPixmap|QPicture|QIcon|QMovie)::\1\($qstr/, "an image read from a path"],
  [qr/^(QImage|QPixmap|QPicture)::(save|load)\($qstr/, "an image saved or loaded by name"],
  [qr/^QIcon::addFile\(/, "an icon read from a path"],
  [qr/^(QImageReader|QImageWriter|QMovie)::(\1\($qstr|setFileName\()/, "an image file reader or writer on a name"],
  [qr/^QTextDocumentWriter::(QTextDocumentWriter\($qstr|setFileName\()/, "a document written to a file name"],
  [qr/^QProcess::setStandard(Output|Input|Error)File\(/, "a process's input or output file"],
  # The C library and the system.
  [qr/^(__)?(fopen|fopen64|freopen|freopen64|fdopen|open|open64|openat|openat64|creat|creat64)(_2)?$/, "a C or system file open"],
  [qr/^(rename|renameat|renameat2|unlink|unlinkat|remove|rmdir|link|linkat|symlink|symlinkat|truncate|truncate64|mkstemp|mkstemp64|mkostemp|tmpfile|tmpfile64)$/,
   "a file renamed, removed or made by the C library"],
  [qr/^(popen|system|execl|execlp|execle|execv|execvp|execvpe|execve|execveat|fexecve|posix_spawn|posix_spawnp|fork|vfork|clone|clone3)$/,
   "a shell or program run by path"],
  [qr/^QProcess::/, "a program run (it may do anything to a file)"],
  [qr/^syscall$/, "a raw system call (it may open any file)"],
  # The C++ library.
  [qr/^std::basic_(i|o)?fstream</, "a file stream"],
  [qr/^std::basic_filebuf<|^std::__basic_file</, "a file stream"],
  [qr/^std::filesystem::(__cxx11::)?(copy|copy_file|copy_symlink|rename|remove|remove_all|resize_file|create_\w+|permissions)\(/,
   "a file copied, renamed, removed or made through std::filesystem"],
  # The libraries of sound files and of FFT plans.
  [qr/^(sf_open|sf_open_fd|sf_wchar_open)$/, "a sound file opened by libsndfile"],
  [qr/^SndfileHandle::SndfileHandle\((char const\*|std::__cxx11::basic_string|wchar_t)/, "a sound file opened by libsndfile"],
  [qr/^fftw[fl]?_(export_wisdom_to_filename|import_wisdom_from_filename|import_system_wisdom|export_wisdom_to_file|import_wisdom_from_file)$/,
   "FFTW wisdom read from or written to a file"],
);
