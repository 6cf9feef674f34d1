# The ways of opening a file that only the file layer may use
# (scripts/check-files): each a pattern and what it names. A program run
# or a raw system call can do anything to a file, so they count as well;
# the few places that may run a program are in scripts/rules/files-allowed.pl.
use File::Basename qw(dirname);
(
  do(dirname(__FILE__) . '/files-allowed.pl'),
  [qr/\b(?:QFile|QSaveFile|QTemporaryFile|QLockFile)\s+[A-Za-z_]\w*\s*[({;]/, "a file object"],
  [qr/(?:\bnew\s+|[^\w:])(?:QFile|QSaveFile|QTemporaryFile|QLockFile)\s*[({]/, "a file object"],
  [qr/<\s*(?:QFile|QSaveFile|QTemporaryFile|QLockFile)\s*>/, "a file object"],
  [qr/\bQFile::(?:copy|resize|remove|rename|link|moveToTrash)\s*\(/, "a file copied, resized, renamed or removed"],
  [qr/\b(?:std::)?(?:basic_)?(?:[io]?fstream|filebuf)\b/, "a file stream"],
  [qr/(?:^|[^\w.>:])(?:std::)?(?:fopen|freopen|fdopen|creat|fopen64)\s*\(/, "a C file"],
  [qr/(?:^|[^\w.>])::open(?:at)?(?:64)?\s*\(/, "a system open"],
  [qr/(?:^|[^\w.>:])open(?:at)?(?:64)?\s*\(.*\bO_(?:RDONLY|WRONLY|RDWR|CREAT|TRUNC|APPEND|PATH|DIRECTORY|TMPFILE)\b/,
   "a system open"],
  [qr/(?:^|[^\w.>])(?:std::|::)?(?:unlink|unlinkat|rename|renameat2?|rmdir|truncate|mkstemp|mkostemp|tmpfile)\s*\(/,
   "a file renamed, removed or made by the C library"],
  [qr/\bstd::filesystem::(?:copy|copy_file|copy_symlink|rename|remove|remove_all|resize_file|create_\w+|permissions)\s*\(/,
   "a file copied, renamed, removed or made through std::filesystem"],
  [qr/\bsyscall\s*\(/, "a raw system call"],
  [qr/\bQProcess\b/, "a program run"],
  [qr/(?:^|[^\w.>:])(?:std::|::)?(?:system|popen|fork|vfork|execl|execlp|execle|execv|execvp|execvpe|execve|execveat|fexecve|posix_spawnp?)\s*\(/,
   "a shell or program run"],
  [qr/\bQSettings\b/, "QSettings (settings go through Files::IniSettings)"],
  [qr/\bsetOutputFileName\s*\(/, "a printer writing its own file"],
  [qr/\bQPdfWriter\s*(?:[A-Za-z_]\w*\s*)?[({]\s*[^&\s)]/, "a PDF writer on a file name"],
  [qr/\bsetFileName\s*\(/, "a file name given to a reader or writer"],
  [qr/(?:\.|->)(?:save|load)\s*\(\s*(?!std::memory_order)[^)\s]/, "an image saved or loaded"],
  [qr/\b(?:QImage|QPixmap|QIcon)\s*(?:[A-Za-z_]\w*\s*)?[({]\s*(?:QStringLiteral|QString|QLatin1String|""|[A-Za-z_]\w*(?:[Pp]ath|[Ff]ile|[Nn]ame))\s*[),}]/,
   "an image read from a path"],
  [qr/\b(?:QImage|QPixmap|QIcon)\s*(?:[A-Za-z_]\w*\s*)?[({][^,(){}]*""[^,(){}]*[)}]/, "an image read from a path"],
  [qr/\b(?:QImageReader|QImageWriter|QMovie)\b/, "an image file reader or writer"],
  [qr/\b(?:sf_open|sf_open_fd|sf_wchar_open|SndfileHandle)\b/, "a sound file opened by libsndfile"],
  [qr/\bfftw[fl]?_(?:export_wisdom_to_filename|import_wisdom_from_filename|import_system_wisdom|export_wisdom_to_file|import_wisdom_from_file)\b/,
   "FFTW wisdom read from or written to a file"],
);
