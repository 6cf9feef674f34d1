# The functions that let Qt delete an object later, or follow an object
# to its destruction, which only the window lifetime door's object
# (src/ui/WindowLifetime.cpp) may call (scripts/check-lifetime, on the
# built objects): each a pattern on a demangled symbol name and what it
# names. Whatever the spelling: &QWidget::destroyed and &QObject::destroyed
# are both QObject::destroyed, a deleteLater handed on as a pointer is
# still QObject::deleteLater. WA_DeleteOnClose is a value given to
# QWidget::setAttribute, and a delete-expression calls a virtual
# destructor: neither leaves a name of its own, so the text pass judges
# those, and a window's smart pointer only where the compiler kept its
# code out of line.
use File::Basename qw(dirname);
my $windows = join('|', do(dirname(__FILE__) . '/widgets.pl'));
(
  [qr/^QObject::destroyed\(/, "a window followed to its destruction (Zyl::WhenGone)"],
  [qr/^QObject::deleteLater\(\)/, "a deferred delete (Zyl::DeleteLater)"],
  [qr/^QMdiArea::addSubWindow\(/, "a sub-window Qt deletes on close (Zyl::AddSubWindow)"],
  [qr/^QWidget::destroy\(/, "a window's native window destroyed (Zyl::Delete)"],
  [qr/^QObjectCleanupHandler::/, "objects deleted with a cleanup handler (Zyl::Delete)"],
  [qr/^(?:std::unique_ptr|std::default_delete|std::shared_ptr|std::__shared_ptr|QScopedPointer|QScopedPointerDeleter|QSharedPointer)<(?:\w+::)*(?:$windows)[>,]/,
   "a window held by a smart pointer (Zyl::Delete)"],
);
