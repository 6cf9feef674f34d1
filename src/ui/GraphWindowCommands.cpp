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

#include <initializer_list>
#include <span>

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
    return (windows & (window == GraphWindow::Measurement ? InMeasurement : InOverlay)) != 0;
}

// A view's control name, from its row of the view table.
const char* EntryOf(ViewCode code)
{
    const ViewInfo* view = FindView(code);
    return view ? view->entry : "";
}

const char* ButtonOf(ViewCode code)
{
    const ViewInfo* view = FindView(code);
    return view ? view->button : "";
}

struct ViewEntryRow {
    ViewCode code;
    const char* caption;
    unsigned windows;
    // The measurement window groups its entries: a separator before this one.
    bool separatorBefore;
    // The overlay's phase entry leaves the active window as it is.
    bool overlayKeepsActive;
};

// The View menu's view entries, in menu order; their control names are the
// view table's.
constexpr ViewEntryRow kViewEntries[] = {
    {ImpulseView, "&Impulse Response", InBoth, false, false},
    {LinearView, "&Linear Frequency Response", InBoth, false, false},
    {EnergyTimeView, "&ETC", InBoth, false, false},
    {ReverberationView, "&Reverberation Time", InMeasurement, false, false},
    {LowFrequencyView, "Low Frequency &Response", InBoth, false, false},
    {FractionalOctaveView, "Logarthmic &Frequency Response", InBoth, true, false},
    {PhaseView, "&Loudspeaker Phase", InBoth, false, true},
    {CumulativeDecayView, "&Cumulative Decay", InMeasurement, false, false},
};

using A = GraphWindowActions;

// A toolbar button shows a view (its button in the view table, a flat
// view or a waterfall) or runs one of the window's commands.
struct ButtonRow {
    ViewCode view;    // kCommand for a command button
    const char* name; // a command button's own name
    const char* tip;
    const char* glyph;
    double width;
    unsigned windows;
    std::function<void()> GraphWindowActions::*run; // a command button's
};

constexpr ViewCode kCommand = ViewCode{};

ButtonRow ViewButton(ViewCode view, const char* tip, const char* glyph, double width, unsigned windows)
{
    return {view, nullptr, tip, glyph, width, windows, nullptr};
}

ButtonRow CommandButton(const char* name, const char* tip, const char* glyph, double width, unsigned windows,
                        std::function<void()> GraphWindowActions::*run)
{
    return {kCommand, name, tip, glyph, width, windows, run};
}

// The toolbar, left to right.
const ButtonRow kButtons[] = {
    CommandButton("MeasNewCurve", "Add overlay curve from measurement", "+M", 1.0, InOverlay, &A::curveFromMeasurement),
    CommandButton("AddCurveBut", "Add overlay curve from file", "+F", 1.0, InOverlay, &A::curveFromFile),
    CommandButton("Horizontal", "X/Y  Axis Limits", "X/Y", 1.25, InBoth, &A::axisLimits),
    CommandButton("GatingBut", "Gating Control", "Gate", 1.25, InBoth, &A::gating),
    ViewButton(ImpulseView, "Impulse Response", "IR", 1.0, InBoth),
    ViewButton(LinearView, "Linear Frequency Response", "Lin", 1.0, InBoth),
    ViewButton(LowFrequencyView, "Low Frequency Room Response", "LF", 1.0, InBoth),
    ViewButton(LowFrequencyWaterfallView, "3 D Low Frequency Spectral Decay plot", "3", 0.4, InMeasurement),
    ViewButton(ReverberationView, "Reverberation Time & Quality", "RT", 1.0, InMeasurement),
    ViewButton(EnergyTimeView, "Energy Time Curves", "ETC", 1.0, InBoth),
    CommandButton("SpkrMicDist", "Microphone / Loudspeaker Distance", "m", 1.0, InMeasurement, &A::distance),
    ViewButton(FractionalOctaveView, "Logarthmic Frequency Response", "Log", 1.0, InBoth),
    ViewButton(PhaseView, "Loudspeaker Phase Response", "Ph", 1.0, InBoth),
    ViewButton(CumulativeDecayView, "Cumulative Spectral Display", "CSD", 1.0, InMeasurement),
    ViewButton(HighFrequencyWaterfallView, "3 D High Frequency Spectral Decay plot", "3", 0.4, InMeasurement),
    CommandButton("Colors", "Color Selection", "Col", 1.0, InBoth, &A::colours),
    CommandButton("PrintGraph", "Print", "Prn", 1.0, InBoth, &A::print),
    CommandButton("PropertiesBut", "Measurement Information", "i", 1.0, InBoth, &A::properties),
    CommandButton("NewMeasurement", "New Measurement", "New", 1.0, InBoth, &A::newMeasurement),
    CommandButton("ShowSeqWindow", " Sequential Data Access -Only avalailable on New Measurements", "Seq", 1.0,
                  InMeasurement, &A::sequential),
};

// The entries both windows have; Close and Exit act on the window itself.
enum class GraphEntry { Open, Close, Save, SaveAs, Print, Export, Exit, Copy, Properties };

struct EntryRow {
    GraphEntry entry;
    const char* name;
    const char* caption;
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
    if (auto* sub = qobject_cast<QMdiSubWindow*>(owner->parentWidget()))
        sub->close();
    else
        owner->close();
}

void ExitProgram(QWidget* owner)
{
    QWidget* top = owner->window();
    if (top && top != owner)
        top->close();
    else
        owner->close();
}

void AddEntry(GraphCommands& commands, QMenu* menu, GraphEntry entry, GraphWindow window, QWidget* owner,
              const GraphWindowActions& actions)
{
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
    std::function<void(QMenu*)> GraphWindowActions::*own;
};

// The menus before Graphics, Window and Help, left to right.
const MenuRow kMenus[] = {
    {"&File", kFileMenu, &A::ownFile}, {"O&verlay", kOverlayMenu, &A::ownOverlay}, {"&Edit", kEditMenu, &A::ownEdit},
    {"&View", kViewMenu, &A::ownView}, {"&Tools", kToolsMenu, &A::ownTools},
};

// The controls each ruling rules out, by window.
struct RulingRow {
    Ruling ruling;
    GraphWindow window;
    std::initializer_list<const char*> controls;
};

const RulingRow kRulings[] = {
    {Ruling::NotNewMeasurement, GraphWindow::Measurement, {"ShowSeqWindow"}},
    {Ruling::DownSampledSamples,
     GraphWindow::Measurement,
     {"LinFreqResp", "RT60But", "SpkrMicDist", "CSDButton", "CSDTD", "ETCBut"}},
    {Ruling::OneChannelSamples, GraphWindow::Measurement, {"SpkrMicDist"}},
    {Ruling::DownSampled,
     GraphWindow::Measurement,
     {"LinFreqResp", "LinearFrequencyResponse", "CSDTD", "CSDButton", "CSD", "ReverberationTitle",
      "MicrophoneSpeakDist", "WHF"}},
    {Ruling::AveragedDownSampled, GraphWindow::Measurement, {"ImpulseBut", "ImpulseTitle", "EnergyTimeCurves"}},
    {Ruling::Averaged,
     GraphWindow::Measurement,
     {"RT60But", "ReverberationTitle", "SpkrMicDist", "MicrophoneSpeakDist", "CSDButton", "CSD", "ShowSeqWindow",
      "CSDTD", "LFTD"}},
    {Ruling::OneChannel, GraphWindow::Measurement, {"SpkrMicDist", "MicrophoneSpeakDist"}},
    {Ruling::DownSampledSamples, GraphWindow::Overlay, {"LinFreqResp", "ETCBut"}},
    {Ruling::OneChannelSamples, GraphWindow::Overlay, {"SNBut"}},
    {Ruling::NoMeasuredCurve, GraphWindow::Overlay, {"MeasNewCurve"}},
};

void AddViewEntries(GraphCommands& commands, QMenu* view, GraphWindow window, const GraphWindowActions& actions)
{
    for (const ViewEntryRow& row : kViewEntries) {
        if (!Has(row.windows, window))
            continue;
        if (row.separatorBefore && window == GraphWindow::Measurement)
            view->addSeparator();
        const ViewSwitch how = row.overlayKeepsActive && window == GraphWindow::Overlay ? ViewSwitch::EntryKeepingActive
                                                                                        : ViewSwitch::Entry;
        const ViewCode code = row.code;
        auto show = actions.showView;
        view->addAction(
            commands.addCommand(EntryOf(row.code), Tr(row.caption), [show, code, how] { show(code, how); }));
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
    own.make = [&commands](const char* name, const QString& caption, std::function<void()> handler) {
        return commands.addCommand(name, caption, std::move(handler));
    };
    own.newOverlay = actions.newOverlay;
    own.openOverlay = actions.openOverlay;
    own.helpContext = actions.helpContext;
    auto frameCommands =
        std::make_unique<FrameCommands>(owner,
                                        window == GraphWindow::Measurement ? FrameCommands::Owner::MeasurementWindow
                                                                           : FrameCommands::Owner::OverlayWindow,
                                        std::move(own));
    FrameCommands& frame = *frameCommands;

    for (const MenuRow& menuRow : kMenus) {
        QMenu* menu = menuBar->addMenu(Tr(menuRow.title));
        for (const MenuItem& item : menuRow.items) {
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
    for (const ButtonRow& row : kButtons) {
        if (!Has(row.windows, window))
            continue;
        std::function<void()> run;
        const ViewCode code = row.view;
        if (code == kCommand)
            run = actions.*row.run;
        else if (IsWaterfallView(code))
            run = [show = actions.showWaterfall, code] { show(code); };
        else
            run = [show = actions.showView, code] { show(code, ViewSwitch::Button); };
        const char* name = code == kCommand ? row.name : ButtonOf(code);
        commands.addButton(name, Tr(row.tip), QString::fromLatin1(row.glyph), row.width, std::move(run));
    }
}

void UpdateCommands(GraphCommands& commands, GraphWindow window, const GraphWindowState& state)
{
    QSet<QString> ruledOut;
    for (const RulingRow& row : kRulings) {
        if (row.window != window || !state.holds(row.ruling))
            continue;
        for (const char* name : row.controls)
            ruledOut.insert(QString::fromLatin1(name));
    }
    for (QAction* act : commands.commands()) {
        const QString& name = act->objectName();
        const bool gating = name == QLatin1String("GatingBut") || name == QLatin1String("GatingTitle");
        act->setEnabled(!ruledOut.contains(name) && (!gating || state.gatingEnabled));
    }
    commands.setButtonShown(QStringLiteral("ShowSeqWindow"), state.sequentialShown);
}

} // namespace Zyl
