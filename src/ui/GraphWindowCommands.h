#pragma once
// The controls the measurement window and the overlay window share, built
// from one table each: the View menu's view entries, the toolbar row, the
// Graphics menu, the Window menu and the
// single entries both have (Print, Export Data, Copy, Properties). Which window has which control, and
// the one view entry that behaves differently, are columns of those
// tables (GraphWindowCommands.cpp), so a control is named and captioned in
// one place for both windows. What the window does on a command it hands
// in as GraphWindowActions.

#include "document/ViewTable.h"

#include <functional>

class QMdiArea;
class QMenu;
class QMenuBar;
class QWidget;

namespace Zyl {

class GraphCommands;

enum class GraphWindow { Measurement, Overlay };

// How a view switch was asked for: from the View menu, from the View menu
// without making the window the active one, or from a toolbar button.
enum class ViewSwitch { Entry, EntryKeepingActive, Button };

struct GraphWindowActions {
    std::function<void(ViewCode code, ViewSwitch how)> showView;
    // The measurement window's waterfall buttons.
    std::function<void(ViewCode code)> showWaterfall;
    // Shared toolbar commands.
    std::function<void()> axisLimits;
    std::function<void()> gating;
    std::function<void()> colours;
    std::function<void()> print;
    std::function<void()> properties;
    std::function<void()> newMeasurement;
    // The overlay window's own: add a curve from a measurement or a file.
    std::function<void()> curveFromMeasurement;
    std::function<void()> curveFromFile;
    // The measurement window's own: the distance and the sequential window.
    std::function<void()> distance;
    std::function<void()> sequential;
    // The Graphics menu.
    std::function<void()> coOrdinates;
    std::function<void()> colourMenu;
    // The single entries both windows have (GraphEntry).
    std::function<void()> printView;
    std::function<void()> exportData;
    std::function<void()> copy;
    std::function<void()> propertiesEntry;
};

// Entries both windows have in the same menu, each placed by the window
// among its own: File > Print and Export Data, Edit > Copy, Tools >
// Properties.
enum class GraphEntry { Print, Export, Copy, Properties };
void AddEntry(GraphCommands& commands, QMenu* menu, GraphEntry entry, const GraphWindowActions& actions);

// The view entries of the View menu, in their order, for `window`.
void AddViewEntries(GraphCommands& commands, QMenu* view, GraphWindow window, const GraphWindowActions& actions);
// The toolbar row, left to right, for `window`.
void AddToolbar(GraphCommands& commands, GraphWindow window, const GraphWindowActions& actions);
// The Graphics menu.
void AddGraphicsMenu(GraphCommands& commands, QMenuBar* menuBar, const GraphWindowActions& actions);
// The Window menu: the frame's arrangements, stepping and the open windows
// of `area`, listed afresh each time the menu opens.
void AddWindowMenu(GraphCommands& commands, QMenuBar* menuBar, QWidget* owner, std::function<QMdiArea*()> area);

} // namespace Zyl
