#pragma once
// The frame's menu keys (Alt and a menu's underlined letter) from every
// window the frame owns: a tool window or help with the keyboard opens the
// frame's menu as the frame itself would. A key the window uses for one of
// its own controls stays the window's, and a modal window or an open popup
// keeps the keyboard to itself.

class QMainWindow;

namespace Zyl {

void ReachFrameMenusFromItsWindows(QMainWindow* frame);

} // namespace Zyl
