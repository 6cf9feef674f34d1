# The ways of having Qt delete an object later, or of following an object
# to its destruction, that only the window lifetime door
# (src/ui/WindowLifetime) may use (scripts/check-lifetime): each a pattern
# and what it names.
(
  [qr/\bWA_DeleteOnClose\b/, "a window deleted on close (Zyl::SetDeleteOnClose)"],
  [qr/\bdeleteLater\s*\(/, "a deferred delete (Zyl::DeleteLater)"],
  [qr/\baddSubWindow\s*\(/, "a sub-window Qt deletes on close (Zyl::AddSubWindow)"],
  [qr/\bQObject::destroyed\b|\bSIGNAL\s*\(\s*destroyed\b/, "a window followed to its destruction (Zyl::WhenGone)"],
);
