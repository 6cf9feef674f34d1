#pragma once
// Which tool windows exist, the order the frame creates them in at
// start-up and the order it closes them in at shutdown.

#include <QStringList>

class QWidget;

namespace Zyl {

// Defines every tool window in the registry (idempotent). Windows are
// parented to `frame`; `frame` may be nullptr in tests.
void DefineToolWindows(QWidget* frame);

// The 22 windows created hidden at start-up, in order.
QStringList StartUpToolWindows();
// The windows closed at shutdown, in order (those not loaded are skipped).
QStringList ShutdownToolWindows();

} // namespace Zyl
