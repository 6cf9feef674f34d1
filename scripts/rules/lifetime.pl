# The ways of having Qt delete an object later, or of following an object
# to its destruction, that only the window lifetime door
# (src/ui/WindowLifetime) may use (scripts/check-lifetime): each a pattern
# and what it names.
use File::Basename qw(dirname);
my $windows = join('|', do(dirname(__FILE__) . '/widgets.pl'));
(
  [qr/\bWA_DeleteOnClose\b/, "a window deleted on close (Zyl::SetDeleteOnClose)"],
  [qr/\bdeleteLater\s*\(/, "a deferred delete (Zyl::DeleteLater)"],
  [qr/\baddSubWindow\s*\(/, "a sub-window Qt deletes on close (Zyl::AddSubWindow)"],
  [qr/\bQObject::destroyed\b|\bSIGNAL\s*\(\s*destroyed\b/, "a window followed to its destruction (Zyl::WhenGone)"],
  [qr/::destroyed\b/, "a window followed to its destruction (Zyl::WhenGone)"],
  # A delete-expression (not `= delete`, not `delete[]` of an array) and
  # qDeleteAll: a widget goes through Zyl::Delete, anything else is held
  # by a std::unique_ptr.
  [qr/\bdelete\b\s*(?:\(|[A-Za-z_*:])|\bqDeleteAll\s*\(/, "an object deleted at once (Zyl::Delete)"],
  # A window held by a smart pointer is deleted when the pointer lets go
  # (reset, assignment, its own end), which may be inside a nested loop.
  [qr/\b(?:unique_ptr|make_unique|shared_ptr|make_shared|auto_ptr|QScopedPointer|QSharedPointer|QScopedArrayPointer)\s*<\s*(?:const\s+)?(?:\w+::)*(?:$windows)\s*[>,*]/,
   "a window held by a smart pointer (Zyl::Delete)"],
);
