/*
 * Builds the menus and toolbar of the measurement and overlay graph windows from static tables,
 * and later enables or disables them. AddMenus and AddToolbar create every control through
 * GraphCommands under the names the tables give. UpdateCommands finds those same actions by object
 * name and applies the rulings, so a table's name matters only when it matches one created.
 * Handlers are member pointers into GraphWindowActions and are copied when the controls are made,
 * so the actions must be filled in before these builders run.
 */
#include "ui/GraphWindowCommands.h"

#include "ui/DocumentMenus.h"
#include "ui/FrameCommands.h"
#include "ui/GraphCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <vector>

namespace Zyl {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("GraphWindowCommands", text);
}

// Which windows have a control.
enum Windows : unsigned { InMeasurement = 1, InOverlay = 2, InBoth = 3 };

bool Has(unsigned windows, GraphWindow window)
{
    // A table entry of InBoth matches either window; InMeasurement or InOverlay matches one.
    return (windows & (window == GraphWindow::Measurement ? InMeasurement : InOverlay)) != 0;
}

bool HasView(const ViewInfo& view, GraphWindow window)
{
    // The measurement window shows every view; the overlay window shows only views marked
    // inOverlay.
    return window == GraphWindow::Measurement || view.controls.inOverlay;
}

// The rows of the view table that `keep` selects, ordered by `place`.
template <class Keep, class Place>
std::vector<const ViewInfo*> ViewsInOrder(Keep keep, Place place)
{
    std::vector<const ViewInfo*> views;
    for (const ViewInfo& view : kMeasurementViews)
        if (keep(view))
            views.push_back(&view);
    // The sort is stable, so views with the same place keep the view table's order.
    std::stable_sort(views.begin(), views.end(),
                     [&](const ViewInfo* a, const ViewInfo* b) { return place(*a) < place(*b); });
    return views;
}

using A = GraphWindowActions;

// The toolbar's command buttons and their places among the view buttons,
// which the view table places (ViewControls::buttonPlace).
struct ButtonRow {
    // This is compared with the views' buttonPlace; the rows are listed in rising place, which
    // AddToolbar's merge relies on.
    int place;
    const char* name;
    const char* tip;
    const char* glyph;
    double width;
    unsigned windows;
    // This member pointer selects the GraphWindowActions handler the button runs.
    std::function<void()> GraphWindowActions::*run;
};

const ButtonRow kCommandButtons[] = {
    {10, "MeasNewCurve", "Add overlay curve from measurement", "+M", 1.0, InOverlay, &A::curveFromMeasurement},
    {20, "AddCurveBut", "Add overlay curve from file", "+F", 1.0, InOverlay, &A::curveFromFile},
    {30, "Horizontal", "X/Y  Axis Limits", "X/Y", 1.25, InBoth, &A::axisLimits},
    {40, "GatingBut", "Gating Control", "Gate", 1.25, InBoth, &A::gating},
    {110, "SpkrMicDist", "Microphone / Loudspeaker Distance", "m", 1.0, InMeasurement, &A::distance},
    {160, "Colors", "Color Selection", "Col", 1.0, InBoth, &A::colours},
    {170, "PrintGraph", "Print", "Prn", 1.0, InBoth, &A::print},
    {180, "PropertiesBut", "Measurement Information", "i", 1.0, InBoth, &A::properties},
    {190, "NewMeasurement", "New Measurement", "New", 1.0, InBoth, &A::newMeasurement},
    {200, "ShowSeqWindow", " Sequential Data Access -Only avalailable on New Measurements", "Seq", 1.0, InMeasurement,
     &A::sequential},
};

// The entries both windows have; Close and Exit act on the window itself.
enum class GraphEntry { Open, Close, Save, SaveAs, Print, Export, Exit, Copy, Properties };

struct EntryRow {
    GraphEntry entry;
    const char* name;
    const char* caption;
    // Null for Close and Exit, whose handlers AddEntry makes from the owner instead.
    std::function<void()> GraphWindowActions::*run;
    // The measurement window's shortcut; the overlay window has none.
    QKeySequence::StandardKey measurementShortcut;
};

const EntryRow kEntries[] = {
    {GraphEntry::Open, "OpenTitle", "&Open", &A::open, QKeySequence::Open},
    {GraphEntry::Close, "CloseTitle", "&Close", nullptr, QKeySequence::UnknownKey},
    {GraphEntry::Save, "SaveTitle", "&Save", &A::save, QKeySequence::Save},
    {GraphEntry::SaveAs, "SaveAsTitle", "S&ave As", &A::saveAs, QKeySequence::UnknownKey},
    {GraphEntry::Print, "PrintTitle", "&Print", &A::printView, QKeySequence::UnknownKey},
    {GraphEntry::Export, "Export", "&Export Data", &A::exportData, QKeySequence::UnknownKey},
    {GraphEntry::Exit, "ExitTitle", "&Exit", nullptr, QKeySequence::UnknownKey},
    {GraphEntry::Copy, "Copytitle", "&Copy", &A::copy, QKeySequence::UnknownKey},
    {GraphEntry::Properties, "PropertiesTitle", "&Properties", &A::propertiesEntry, QKeySequence::UnknownKey},
};

// Close goes through the window's own close handling (its save question);
// Exit closes the main window, whose shutdown asks every window. A window
// outside a frame is its own main window.
void CloseWindow(QWidget* owner)
{
    // A window inside an MDI subwindow closes its subwindow; otherwise it closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(owner->parentWidget()))
        sub->close();
    else
        owner->close();
}

void ExitProgram(QWidget* owner)
{
    // If the owner is its own top-level window, it closes only itself.
    QWidget* top = owner->window();
    if (top && top != owner)
        top->close();
    else
        owner->close();
}

void AddEntry(GraphCommands& commands, QMenu* menu, GraphEntry entry, GraphWindow window, QWidget* owner,
              const GraphWindowActions& actions)
{
    // Each entry appears once in kEntries, so each call adds a single action.
    for (const EntryRow& row : kEntries) {
        if (row.entry != entry)
            continue;
        std::function<void()> run;
        if (row.entry == GraphEntry::Close)
            run = [owner] { CloseWindow(owner); };
        else if (row.entry == GraphEntry::Exit)
            run = [owner] { ExitProgram(owner); };
        else
            run = actions.*row.run;
        QAction* act = commands.addCommand(row.name, Tr(row.caption), std::move(run));
        // A shortcut only on an entry of the window's own menus: they are in
        // the frame's bar only while the window is active.
        if (window == GraphWindow::Measurement && row.measurementShortcut != QKeySequence::UnknownKey)
            act->setShortcut(row.measurementShortcut);
        menu->addAction(act);
    }
}

// What a menu holds, in order: a shared entry, a separator, the window's
// own entries, the frame's commands, or the view entries.
enum class ItemKind { Entry, Separator, Own, NewMeasurement, OverlayCommands, BufferSetting, ViewEntries };

struct MenuItem {
    ItemKind kind;
    unsigned windows = InBoth;
    GraphEntry entry = GraphEntry::Open; // Entry only
};

constexpr MenuItem Entry(GraphEntry e)
{
    return {ItemKind::Entry, InBoth, e};
}
constexpr MenuItem Item(ItemKind kind, unsigned windows = InBoth)
{
    return {kind, windows, GraphEntry::Open};
}

// Separators and items depend on the window. In the measurement window File runs Open, New
// Measurement, Close, separator, Save, Save As, separator, Print, separator, Export, own entries,
// Exit. The overlay window drops the separator after Print and adds one before Exit instead.
constexpr MenuItem kFileMenu[] = {
    Entry(GraphEntry::Open),
    Item(ItemKind::NewMeasurement),
    Entry(GraphEntry::Close),
    Item(ItemKind::Separator),
    Entry(GraphEntry::Save),
    Entry(GraphEntry::SaveAs),
    Item(ItemKind::Separator),
    Entry(GraphEntry::Print),
    Item(ItemKind::Separator, InMeasurement),
    Entry(GraphEntry::Export),
    Item(ItemKind::Own),
    Item(ItemKind::Separator, InOverlay),
    Entry(GraphEntry::Exit),
};
constexpr MenuItem kOverlayMenu[] = {Item(ItemKind::OverlayCommands), Item(ItemKind::Own)};
constexpr MenuItem kEditMenu[] = {Item(ItemKind::Own), Entry(GraphEntry::Copy)};
constexpr MenuItem kViewMenu[] = {Item(ItemKind::ViewEntries), Item(ItemKind::Own)};
constexpr MenuItem kToolsMenu[] = {Item(ItemKind::Own), Entry(GraphEntry::Properties), Item(ItemKind::BufferSetting)};

struct MenuRow {
    const char* title;
    std::span<const MenuItem> items;
    // This member pointer fills the menu with the window's own entries; AddMenus skips it when it
    // is empty.
    std::function<void(QMenu*)> GraphWindowActions::*own;
};

// The menus before Graphics, Window and Help, left to right.
const MenuRow kMenus[] = {
    {"&File", kFileMenu, &A::ownFile}, {"O&verlay", kOverlayMenu, &A::ownOverlay}, {"&Edit", kEditMenu, &A::ownEdit},
    {"&View", kViewMenu, &A::ownView}, {"&Tools", kToolsMenu, &A::ownTools},
};

// A control a ruling rules out: a view's menu entry, its button or both
// (by its code, so the names stay the view table's), or a command.
struct RuledControl {
    // The value is ViewCode{} for a command.
    ViewCode view;       // ViewCode{} for a command
    unsigned controls;   // ViewEntry | ViewButton
    const char* command; // a command's control name
};
enum : unsigned { ViewEntry = 1, ViewButton = 2 };
// This overload takes a ViewCode, unlike the menu table's Entry, which takes a GraphEntry.
constexpr RuledControl Entry(ViewCode view)
{
    return {view, ViewEntry, nullptr};
}
constexpr RuledControl Button(ViewCode view)
{
    return {view, ViewButton, nullptr};
}
constexpr RuledControl EntryAndButton(ViewCode view)
{
    return {view, ViewEntry | ViewButton, nullptr};
}
constexpr RuledControl Command(const char* name)
{
    return {ViewCode{}, 0, name};
}

// The controls each ruling rules out, by window.
struct RulingRow {
    Ruling ruling;
    GraphWindow window;
    std::initializer_list<RuledControl> controls;
};

// One ruling may have rows for both windows with different controls; UpdateCommands rules out the
// union of every row that holds.
const RulingRow kRulings[] = {
    {Ruling::NotNewMeasurement, GraphWindow::Measurement, {Command("ShowSeqWindow")}},
    {Ruling::DownSampledSamples,
     GraphWindow::Measurement,
     {Button(LinearView), Button(ReverberationView), Command("SpkrMicDist"), Button(CumulativeDecayView),
      Button(HighFrequencyWaterfallView), Button(EnergyTimeView)}},
    {Ruling::OneChannelSamples, GraphWindow::Measurement, {Command("SpkrMicDist")}},
    {Ruling::DownSampled,
     GraphWindow::Measurement,
     {EntryAndButton(LinearView), Button(HighFrequencyWaterfallView), EntryAndButton(CumulativeDecayView),
      Entry(ReverberationView), Command("MicrophoneSpeakDist"), Entry(HighFrequencyWaterfallView)}},
    {Ruling::AveragedDownSampled, GraphWindow::Measurement, {EntryAndButton(ImpulseView), Entry(EnergyTimeView)}},
    {Ruling::Averaged,
     GraphWindow::Measurement,
     {EntryAndButton(ReverberationView), Command("SpkrMicDist"), Command("MicrophoneSpeakDist"),
      EntryAndButton(CumulativeDecayView), Command("ShowSeqWindow"), Button(HighFrequencyWaterfallView),
      Button(LowFrequencyWaterfallView)}},
    {Ruling::OneChannel, GraphWindow::Measurement, {Command("SpkrMicDist"), Command("MicrophoneSpeakDist")}},
    {Ruling::DownSampledSamples, GraphWindow::Overlay, {Button(LinearView), Button(EnergyTimeView)}},
    {Ruling::OneChannelSamples, GraphWindow::Overlay, {Button(PhaseView)}},
    {Ruling::NoMeasuredCurve, GraphWindow::Overlay, {Command("MeasNewCurve")}},
};

// The control names a ruled control stands for.
void AddNames(QSet<QString>& names, const RuledControl& c)
{
    if (c.command) {
        names.insert(QString::fromLatin1(c.command));
        return;
    }
    // A code with no row in the view table adds no names.
    const ViewInfo* view = FindView(c.view);
    if (!view)
        return;
    if (c.controls & ViewEntry)
        names.insert(QString::fromLatin1(view->controls.entry));
    if (c.controls & ViewButton)
        names.insert(QString::fromLatin1(view->controls.button));
}

void AddViewEntries(GraphCommands& commands, QMenu* menu, GraphWindow window, const GraphWindowActions& actions)
{
    // The View menu lists only views that are not waterfalls; AddWaterfallEntries makes those
    // entries.
    const auto views =
        ViewsInOrder([window](const ViewInfo& v) { return v.waterfall == ViewWaterfall::None && HasView(v, window); },
                     [](const ViewInfo& v) { return v.controls.menuPlace; });
    for (const ViewInfo* view : views) {
        const ViewControls& c = view->controls;
        // Separators appear only in the measurement window's View menu.
        if (c.separatorBefore && window == GraphWindow::Measurement)
            menu->addSeparator();
        const ViewSwitch how = c.overlayEntryKeepsActive && window == GraphWindow::Overlay
                                   ? ViewSwitch::EntryKeepingActive
                                   : ViewSwitch::Entry;
        const ViewCode code = view->code;
        // The lambda holds its own copy of showView, so it does not depend on `actions` after this
        // call.
        auto show = actions.showView;
        menu->addAction(commands.addCommand(c.entry, Tr(c.caption), [show, code, how] { show(code, how); }));
    }
}

void AddGraphicsMenu(GraphCommands& commands, QMenuBar* menuBar, const GraphWindowActions& actions)
{
    QMenu* graphics = menuBar->addMenu(Tr("&Graphics"));
    graphics->addAction(commands.addCommand("CoOrdinatesTitle", Tr("&Co-Ordinates"), actions.coOrdinates));
    graphics->addAction(commands.addCommand("ColoursTitle", Tr("Colo&urs"), actions.colourMenu));
}

void AddWindowMenu(GraphCommands& commands, QMenuBar* menuBar, QWidget* owner, std::function<QMdiArea*()> area)
{
    // The captions name the layout the other way round from Qt's tiling
    // words: "Tile Horizontally" puts the windows side by side.
    struct Arrangement {
        const char* name;
        const char* caption;
        int code;
    };
    static constexpr Arrangement kArrangements[] = {
        {"TileWindowTitle", "&Tile Horizontally", 2},
        {"TileverticalTitle", "T&ile Vertically", 1},
        {"CascadeTitle", "&Cascade", 0},
    };
    QMenu* window = menuBar->addMenu(Tr("&Window"));
    for (const Arrangement& a : kArrangements) {
        const int code = a.code;
        window->addAction(commands.addCommand(a.name, Tr(a.caption), [code] {
            // Without an arrange handler in the frame, the entry does nothing. The code is passed
            // on as listed.
            if (Frame().arrange)
                Frame().arrange(code);
        }));
    }
    AddStepWindow(window, area);
    // The open windows follow, as in the frame's own Window menu.
    QObject::connect(window, &QMenu::aboutToShow, owner, [window, area] { AddWindowList(window, area()); });
}

} // namespace

std::unique_ptr<FrameCommands> AddMenus(GraphCommands& commands, QMenuBar* menuBar, QWidget* owner, GraphWindow window,
                                        const GraphWindowActions& actions, std::function<QMdiArea*()> area)
{
    FrameCommands::OwnCommands own;
    // This captures `commands` by reference, so the GraphCommands must outlive the returned
    // FrameCommands.
    own.make = [&commands](const char* name, const QString& caption, std::function<void()> handler) {
        return commands.addCommand(name, caption, std::move(handler));
    };
    own.newOverlay = actions.newOverlay;
    own.openOverlay = actions.openOverlay;
    own.helpContext = actions.helpContext;
    own.helpTopics = actions.helpTopics;
    auto frameCommands =
        std::make_unique<FrameCommands>(owner,
                                        window == GraphWindow::Measurement ? FrameCommands::Owner::MeasurementWindow
                                                                           : FrameCommands::Owner::OverlayWindow,
                                        std::move(own));
    FrameCommands& frame = *frameCommands;

    // The menus follow kMenus left to right; Graphics, Window and Help are then appended in that
    // order.
    for (const MenuRow& menuRow : kMenus) {
        QMenu* menu = menuBar->addMenu(Tr(menuRow.title));
        for (const MenuItem& item : menuRow.items) {
            // An item marked for the other window is skipped, separators included.
            if (!Has(item.windows, window))
                continue;
            switch (item.kind) {
            case ItemKind::Entry:
                AddEntry(commands, menu, item.entry, window, owner, actions);
                break;
            case ItemKind::Separator:
                menu->addSeparator();
                break;
            case ItemKind::Own:
                if (actions.*menuRow.own)
                    (actions.*menuRow.own)(menu);
                break;
            case ItemKind::NewMeasurement:
                frame.addNewMeasurement(menu);
                break;
            case ItemKind::OverlayCommands:
                frame.addOverlayCommands(menu);
                break;
            case ItemKind::BufferSetting:
                frame.addBufferSetting(menu);
                break;
            case ItemKind::ViewEntries:
                AddViewEntries(commands, menu, window, actions);
                break;
            }
        }
    }
    AddGraphicsMenu(commands, menuBar, actions);
    AddWindowMenu(commands, menuBar, owner, std::move(area));
    frame.addHelpMenu(menuBar);
    return frameCommands;
}

void AddToolbar(GraphCommands& commands, GraphWindow window, const GraphWindowActions& actions)
{
    const auto views = ViewsInOrder([window](const ViewInfo& v) { return HasView(v, window); },
                                    [](const ViewInfo& v) { return v.controls.buttonPlace; });
    // Views and command buttons are merged by place. A view whose buttonPlace is below a command's
    // place goes before it, so a view at 50 lands after Gate (40) and before "m" (110); on a tie
    // the command comes first.
    auto nextView = views.begin();
    auto addView = [&](const ViewInfo& view) {
        const ViewCode code = view.code;
        std::function<void()> run;
        if (IsWaterfallView(code))
            run = [show = actions.showWaterfall, code] { show(code); };
        else
            run = [show = actions.showView, code] { show(code, ViewSwitch::Button); };
        const ViewControls& c = view.controls;
        commands.addButton(c.button, Tr(c.tip), QString::fromLatin1(c.glyph), c.width, std::move(run));
    };
    for (const ButtonRow& row : kCommandButtons) {
        if (!Has(row.windows, window))
            continue;
        for (; nextView != views.end() && (*nextView)->controls.buttonPlace < row.place; ++nextView)
            addView(**nextView);
        commands.addButton(row.name, Tr(row.tip), QString::fromLatin1(row.glyph), row.width, actions.*row.run);
    }
    // Views placed after the last command button close the row.
    for (; nextView != views.end(); ++nextView)
        addView(**nextView);
}

void AddWaterfallEntries(GraphCommands& commands, QMenu* menu, const std::function<void(ViewCode)>& show)
{
    // Only waterfall views appear here, in menuPlace order, each showing its view through `show`.
    const auto views = ViewsInOrder([](const ViewInfo& v) { return v.waterfall != ViewWaterfall::None; },
                                    [](const ViewInfo& v) { return v.controls.menuPlace; });
    for (const ViewInfo* view : views) {
        const ViewCode code = view->code;
        menu->addAction(
            commands.addCommand(view->controls.entry, Tr(view->controls.caption), [show, code] { show(code); }));
    }
}

void UpdateCommands(GraphCommands& commands, GraphWindow window, const GraphWindowState& state)
{
    QSet<QString> ruledOut;
    for (const RulingRow& row : kRulings) {
        // Rows for the other window, or for rulings the state does not hold, rule out nothing.
        if (row.window != window || !state.holds(row.ruling))
            continue;
        for (const RuledControl& control : row.controls)
            AddNames(ruledOut, control);
    }
    for (QAction* act : commands.commands()) {
        const QString& name = act->objectName();
        const bool gating = name == QLatin1String("GatingBut") || name == QLatin1String("GatingTitle");
        // The gating button and the gating menu entry also need gatingEnabled; every other control
        // depends only on the rulings.
        act->setEnabled(!ruledOut.contains(name) && (!gating || state.gatingEnabled));
    }
    // The sequential-access button is withheld or restored to match the state. setButtonShown lays
    // the row out only when this changes.
    commands.setButtonShown(QStringLiteral("ShowSeqWindow"), state.sequentialShown);
}

} // namespace Zyl
