#!/usr/bin/env bash
# scripts/check-lifetime on small trees: a clean one passes (the door
# itself, the stand-in libraries, comments and texts), each way of having
# Qt delete an object later outside the door fails and names the file.
set -u
check=$1
# shellcheck source=check_trees.sh
. "$(dirname "$0")/check_trees.sh"
line='%s\n'

tree "$line" 'src/ui/WindowLifetime.cpp|object->deleteLater(); window->setAttribute(Qt::WA_DeleteOnClose, on);' \
     'src/ui/WindowLifetime.cpp|QMdiSubWindow* sub = area->addSubWindow(widget);' \
     'src/platform/mixer/A.cpp|n->deleteLater();' \
     'src/ui/T.h|// Qt deletes a WA_DeleteOnClose dialog; deleteLater() would too' \
     'src/ui/T.h|Zyl::SetDeleteOnClose(this); Zyl::DeleteLater(sub); Zyl::AddSubWindow(area, w);' \
     'src/ui/T.h|m_targetGone.watch(object, this, [this] { hide(); }); Zyl::WhenGone(sub, this, f);' \
     'src/ui/T.h|ShowNotice(QStringLiteral("deleteLater( in a text"));'
expect 0 "clean tree"

expect_bypasses src/overlay/ui/Bypass.cpp 'src/ui/WindowLifetime.cpp|object->deleteLater();' \
  'setAttribute(Qt::WA_DeleteOnClose);|a window deleted on close' \
  'sub->deleteLater();|a deferred delete' \
  'QMdiSubWindow* sub = area->addSubWindow(window);|a sub-window Qt deletes on close' \
  'connect(object, &QObject::destroyed, this, [this] { hide(); });|a window followed to its destruction'

finish
