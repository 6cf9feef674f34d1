# The ways of opening a file that only the file layer may use
# (scripts/check-files): each a pattern and what it names.
(
  [qr/\b(?:QFile|QSaveFile|QTemporaryFile)\s+[A-Za-z_]\w*\s*[({;]/, "a file object"],
  [qr/(?:\bnew\s+|[^\w:])(?:QFile|QSaveFile|QTemporaryFile)\s*[({]/, "a file object"],
  [qr/\bQFile::(?:copy|resize)\s*\(/, "a file copied or resized"],
  [qr/\b(?:std::)?(?:basic_)?(?:[io]?fstream|filebuf)\b/, "a file stream"],
  [qr/(?:^|[^\w.>:])(?:std::)?(?:fopen|freopen|fdopen|creat|fopen64)\s*\(/, "a C file"],
  [qr/(?:^|[^\w.>])::open(?:at)?(?:64)?\s*\(/, "a system open"],
  [qr/\bQSettings\b/, "QSettings (settings go through Files::IniSettings)"],
  [qr/\bsetOutputFileName\s*\(/, "a printer writing its own file"],
  [qr/\bQPdfWriter\s*(?:[A-Za-z_]\w*\s*)?[({]\s*[^&\s)]/, "a PDF writer on a file name"],
  [qr/\bsetFileName\s*\(/, "a file name given to a reader or writer"],
  [qr/(?:\.|->)(?:save|load)\s*\(\s*(?!std::memory_order)[^)\s]/, "an image saved or loaded"],
  [qr/\b(?:QImage|QPixmap|QIcon)\s*(?:[A-Za-z_]\w*\s*)?[({]\s*(?:QStringLiteral|QString|QLatin1String|""|[A-Za-z_]\w*(?:[Pp]ath|[Ff]ile|[Nn]ame))\s*[),}]/,
   "an image read from a path"],
  [qr/\b(?:QImage|QPixmap|QIcon)\s*(?:[A-Za-z_]\w*\s*)?[({][^,(){}]*""[^,(){}]*[)}]/, "an image read from a path"],
  [qr/\b(?:QImageReader|QImageWriter|QMovie)\b/, "an image file reader or writer"],
);
