#pragma once
// The controls the measurement window and the overlay window share, built
// from tables: the menu bar (File, Overlay, Edit, View, Tools, Graphics,
// Window and Help, with the entries both windows have), the View menu's
// view entries and the toolbar row. Which window has which control, and
// where the two differ (a shortcut, a separator, the one view entry that
// leaves the active window alone), are columns of those tables
// (GraphWindowCommands.cpp), so a control is named and captioned in one
// place for both windows. The view entries and view buttons are the view
// table's (document/ViewTable.h): their names, captions, tips, glyphs and
// places come from the view's row, and a view button shows a flat view or
// a waterfall as the row says.
//
// What the window does on a command it hands in as GraphWindowActions,
// with its own entries, which the kit places among the shared ones. The
// enabled state of every control comes from one function, UpdateCommands,
// from the facts the window holds in GraphWindowState.

#include "document/ViewTable.h"

#include <cstdint>
#include <functional>
#include <memory>

class QMdiArea;
class QMenu;
class QMenuBar;
class QWidget;

namespace Zyl {

class FrameCommands;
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
    // The menu entries both windows have; Close and Exit are the kit's own.
    std::function<void()> open;
    std::function<void()> save;
    std::function<void()> saveAs;
    std::function<void()> printView;
    std::function<void()> exportData;
    std::function<void()> copy;
    std::function<void()> propertiesEntry;
    // The window's own entries of a menu, added where the kit's table
    // places them: File after Export Data, Overlay after New and Open,
    // Edit before Copy, View after the view entries, Tools before
    // Properties. Empty: none.
    std::function<void(QMenu*)> ownFile;
    std::function<void(QMenu*)> ownOverlay;
    std::function<void(QMenu*)> ownEdit;
    std::function<void(QMenu*)> ownView;
    std::function<void(QMenu*)> ownTools;
    // The frame's commands as the window gives them (FrameCommands).
    std::function<void()> newOverlay;
    std::function<void()> openOverlay;
    std::function<std::int32_t()> helpContext;
    // Help Topics where the window opens its own help (the measurement
    // window's help of the shown view); helpContext is then not read.
    std::function<void()> helpTopics;
};

// The whole menu bar of `window`, in its order, into `menuBar`: the shared
// entries, the frame's commands, the window's own entries (actions.own*),
// and the Window menu listing the windows of `area`. Returns the frame's
// commands, which the window keeps as long as its menus.
std::unique_ptr<FrameCommands> AddMenus(GraphCommands& commands, QMenuBar* menuBar, QWidget* owner, GraphWindow window,
                                        const GraphWindowActions& actions, std::function<QMdiArea*()> area);
// The toolbar row, left to right, for `window`.
void AddToolbar(GraphCommands& commands, GraphWindow window, const GraphWindowActions& actions);
// The waterfall views' entries, in their menu order, into `menu` (the
// measurement window's Waterfall Plots submenu); each runs `show`.
void AddWaterfallEntries(GraphCommands& commands, QMenu* menu, const std::function<void(ViewCode)>& show);

// Why a control is ruled out. Each reason rules out its own controls in
// each window (the table in GraphWindowCommands.cpp).
enum class Ruling : unsigned {
    // A file or a hand-over brought samples in: a file is never a new
    // measurement (no sequential takes), and down-sampled or one-channel
    // samples rule out the views and the distance they cannot give.
    NotNewMeasurement = 1u << 0,
    DownSampledSamples = 1u << 1,
    OneChannelSamples = 1u << 2,
    // The information lines were composed: what a down-sampled, averaged
    // or one-channel measurement rules out besides.
    DownSampled = 1u << 3,
    Averaged = 1u << 4,
    AveragedDownSampled = 1u << 5,
    OneChannel = 1u << 6,
    // The overlay's curve from a measurement, offered while the overlay
    // holds exactly one file.
    NoMeasuredCurve = 1u << 7,
};

// What decides the enabled state of a graph window's controls.
struct GraphWindowState {
    // The rulings in force (Ruling bits).
    unsigned rulings = 0;
    // GatingBut and GatingTitle: an averaged window's gating rule.
    bool gatingEnabled = true;
    // The sequential button is offered (withheld for an averaged file).
    bool sequentialShown = true;

    void rule(Ruling r, bool when = true)
    {
        if (when)
            rulings |= static_cast<unsigned>(r);
    }
    bool holds(Ruling r) const { return (rulings & static_cast<unsigned>(r)) != 0; }
};

// Enables each named control of `window` that no ruling in `state` rules
// out (the gating pair also by gatingEnabled) and shows or withholds the
// sequential button.
void UpdateCommands(GraphCommands& commands, GraphWindow window, const GraphWindowState& state);

} // namespace Zyl
