#!/usr/bin/env bash
# scripts/check-lifetime on small trees: a clean one passes (the door
# itself, the stand-in libraries, comments and texts), each way of having
# Qt delete an object later outside the door fails and names the file;
# then on built trees, the ways of deleting or watching a window that the
# text pass does not see by its spelling.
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
     'src/ui/T.h|ShowNotice(QStringLiteral("deleteLater( in a text"));' \
     'src/ui/T.h|T(const T&) = delete; T& operator=(T&&) = delete; delete[] samples; m_delete->show(); deleteWas = true;' \
     'src/ui/WindowLifetime.cpp|delete object;' \
     'src/app/F.h|std::unique_ptr<QObject> m_watch; std::unique_ptr<Zyl::HelpWindow> m_help; std::unique_ptr<Model> m_model;' \
     'src/ui/HelpWindow.h|class HelpWindow : public ContextIDs::HelpViewer {};' \
     'tests/support/T.cpp|delete window; window->deleteLater(); std::unique_ptr<QWidget> w;'
expect 0 "clean tree"

expect_bypasses src/overlay/ui/Bypass.cpp 'src/overlay/ui/Panel.h|class Panel final : public Zyl::PlacedWindow<QDialog> {};' \
  'setAttribute(Qt::WA_DeleteOnClose);|a window deleted on close' \
  'sub->deleteLater();|a deferred delete' \
  'QMdiSubWindow* sub = area->addSubWindow(window);|a sub-window Qt deletes on close' \
  'connect(object, &QObject::destroyed, this, [this] { hide(); });|a window followed to its destruction' \
  'connect(window, &QWidget::destroyed, this, &T::hide);|a window followed to its destruction' \
  'delete m_window.data();|an object deleted at once' \
  'for (QWidget* old : frame->children()) delete old;|an object deleted at once' \
  'qDeleteAll(m_windows);|an object deleted at once' \
  'std::unique_ptr<QWidget> w(new QWidget); w.reset();|a window held by a smart pointer' \
  'QScopedPointer<QWidget> w(new QWidget);|a window held by a smart pointer' \
  'm_panel = std::make_unique<Panel>(this);|a window held by a smart pointer' \
  'std::unique_ptr<const QDialog> m_dialog;|a window held by a smart pointer'
# Wherever its folder lies, a source of the program is judged.
tree "$line" 'helper/Helper.cpp|window->deleteLater();'
expect 1 "a helper library beside src" "helper/Helper.cpp:1: a deferred delete"

# -- built code --
built_prelude='#include <QMdiArea>
#include <QPointer>
#include <QScopedPointer>
#include <QWidget>
#include <memory>'
built_tree built-clean 'src/ui/WindowLifetime.cpp|QWidget w; QObject::connect(&w, &QObject::destroyed, [] {}); w.deleteLater(); (void)path; (void)name;' \
  'src/platform/mixer/A.cpp|QObject o; o.deleteLater(); (void)path; (void)name;' \
  'src/overlay/ui/Clean.cpp|QPointer<QWidget> w = new QWidget; w->setAttribute(Qt::WA_Hover); (void)path; (void)name;'
built_tree built-bypass \
  'src/overlay/ui/Destroyed.cpp|QWidget w; QObject::connect(&w, &QWidget::destroyed, [] {}); (void)path; (void)name;' \
  'src/overlay/ui/Macro.cpp|#define ZYL_GONE destroyed\nQWidget w; QObject::connect(&w, &QWidget::ZYL_GONE, [] {}); (void)path; (void)name;' \
  'src/overlay/ui/Later.cpp|auto* w = new QWidget; auto later = &QObject::deleteLater; (w->*later)(); (void)path; (void)name;' \
  'src/overlay/ui/Shared.cpp|std::shared_ptr<QWidget> w(new QWidget, [](QWidget* p) { p->deleteLater(); }); (void)path; (void)name;' \
  'src/overlay/ui/Sub.cpp|QMdiArea area; auto add = &QMdiArea::addSubWindow; (void)(area.*add)(new QWidget, {}); (void)path; (void)name;' \
  'src/overlay/ui/Held.cpp|#define ZYL_HOLD(T) std::unique_ptr<T>\nZYL_HOLD(QWidget) w(new QWidget); w.reset(); (void)path; (void)name;' \
  'src/overlay/ui/Scoped.cpp|#define ZYL_HOLD(T) QScopedPointer<T>\nZYL_HOLD(QWidget) w(new QWidget); (void)path; (void)name;' \
  'helper/Gone.cpp|#define ZYL_GONE destroyed\nQWidget w; QObject::connect(&w, &QWidget::ZYL_GONE, [] {}); (void)path; (void)name;'
build_trees built-clean built-bypass
expect_built 0 built-clean
expect_built 1 built-bypass \
  "src/overlay/ui/Destroyed.cpp: in the built code: a window followed to its destruction" \
  "src/overlay/ui/Macro.cpp: in the built code: a window followed to its destruction" \
  "src/overlay/ui/Later.cpp: in the built code: a deferred delete" \
  "src/overlay/ui/Shared.cpp: in the built code: a deferred delete" \
  "src/overlay/ui/Sub.cpp: in the built code: a sub-window Qt deletes on close" \
  "src/overlay/ui/Held.cpp: in the built code: a window held by a smart pointer" \
  "src/overlay/ui/Scoped.cpp: in the built code: a window held by a smart pointer" \
  "helper/Gone.cpp: in the built code: a window followed to its destruction"
expect_unreadable_builds

finish
