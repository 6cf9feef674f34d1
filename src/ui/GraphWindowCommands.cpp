#include "ui/GraphWindowCommands.h"

#include "ui/DocumentMenus.h"
#include "ui/FrameCommands.h"
#include "ui/GraphCommands.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QString>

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

struct ViewEntryRow {
    ViewCode code;
    const char* name;
    const char* caption;
    unsigned windows;
    // The measurement window groups its entries: a separator before this one.
    bool separatorBefore;
    // The overlay's phase entry leaves the active window as it is.
    bool overlayKeepsActive;
};

// The View menu's view entries, in menu order.
constexpr ViewEntryRow kViewEntries[] = {
    {ImpulseView, "ImpulseTitle", "&Impulse Response", InBoth, false, false},
    {LinearView, "LinearFrequencyResponse", "&Linear Frequency Response", InBoth, false, false},
    {EnergyTimeView, "EnergyTimeCurves", "&ETC", InBoth, false, false},
    {ReverberationView, "ReverberationTitle", "&Reverberation Time", InMeasurement, false, false},
    {LowFrequencyView, "VoltageTitle", "Low Frequency &Response", InBoth, false, false},
    {FractionalOctaveView, "ImpedanceTitle", "Logarthmic &Frequency Response", InBoth, true, false},
    {PhaseView, "LoudspeakeTitle", "&Loudspeaker Phase", InBoth, false, true},
    {CumulativeDecayView, "CSD", "&Cumulative Decay", InMeasurement, false, false},
};

// What a toolbar button does: switch the view, show a waterfall, or run
// one of the window's commands.
enum class ButtonKind { View, Waterfall, Command };

struct ButtonRow {
    const char* name;
    const char* tip;
    const char* glyph;
    double width;
    unsigned windows;
    ButtonKind kind;
    ViewCode code;                                  // View and Waterfall only
    std::function<void()> GraphWindowActions::*run; // Command only
};

using A = GraphWindowActions;
constexpr ViewCode kNoView = ImpulseView;

// The toolbar, left to right.
const ButtonRow kButtons[] = {
    {"MeasNewCurve", "Add overlay curve from measurement", "+M", 1.0, InOverlay, ButtonKind::Command, kNoView,
     &A::curveFromMeasurement},
    {"AddCurveBut", "Add overlay curve from file", "+F", 1.0, InOverlay, ButtonKind::Command, kNoView,
     &A::curveFromFile},
    {"Horizontal", "X/Y  Axis Limits", "X/Y", 1.25, InBoth, ButtonKind::Command, kNoView, &A::axisLimits},
    {"GatingBut", "Gating Control", "Gate", 1.25, InBoth, ButtonKind::Command, kNoView, &A::gating},
    {"ImpulseBut", "Impulse Response", "IR", 1.0, InBoth, ButtonKind::View, ImpulseView, nullptr},
    {"LinFreqResp", "Linear Frequency Response", "Lin", 1.0, InBoth, ButtonKind::View, LinearView, nullptr},
    {"LowFreqBut", "Low Frequency Room Response", "LF", 1.0, InBoth, ButtonKind::View, LowFrequencyView, nullptr},
    {"LFTD", "3 D Low Frequency Spectral Decay plot", "3", 0.4, InMeasurement, ButtonKind::Waterfall,
     LowFrequencyWaterfallView, nullptr},
    {"RT60But", "Reverberation Time & Quality", "RT", 1.0, InMeasurement, ButtonKind::View, ReverberationView, nullptr},
    {"ETCBut", "Energy Time Curves", "ETC", 1.0, InBoth, ButtonKind::View, EnergyTimeView, nullptr},
    {"SpkrMicDist", "Microphone / Loudspeaker Distance", "m", 1.0, InMeasurement, ButtonKind::Command, kNoView,
     &A::distance},
    {"LogFreqRespBut", "Logarthmic Frequency Response", "Log", 1.0, InBoth, ButtonKind::View, FractionalOctaveView,
     nullptr},
    {"SNBut", "Loudspeaker Phase Response", "Ph", 1.0, InBoth, ButtonKind::View, PhaseView, nullptr},
    {"CSDButton", "Cumulative Spectral Display", "CSD", 1.0, InMeasurement, ButtonKind::View, CumulativeDecayView,
     nullptr},
    {"CSDTD", "3 D High Frequency Spectral Decay plot", "3", 0.4, InMeasurement, ButtonKind::Waterfall,
     HighFrequencyWaterfallView, nullptr},
    {"Colors", "Color Selection", "Col", 1.0, InBoth, ButtonKind::Command, kNoView, &A::colours},
    {"PrintGraph", "Print", "Prn", 1.0, InBoth, ButtonKind::Command, kNoView, &A::print},
    {"PropertiesBut", "Measurement Information", "i", 1.0, InBoth, ButtonKind::Command, kNoView, &A::properties},
    {"NewMeasurement", "New Measurement", "New", 1.0, InBoth, ButtonKind::Command, kNoView, &A::newMeasurement},
    {"ShowSeqWindow", " Sequential Data Access -Only avalailable on New Measurements", "Seq", 1.0, InMeasurement,
     ButtonKind::Command, kNoView, &A::sequential},
};

} // namespace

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
        view->addAction(commands.addCommand(row.name, Tr(row.caption), [show, code, how] { show(code, how); }));
    }
}

void AddToolbar(GraphCommands& commands, GraphWindow window, const GraphWindowActions& actions)
{
    for (const ButtonRow& row : kButtons) {
        if (!Has(row.windows, window))
            continue;
        std::function<void()> run;
        const ViewCode code = row.code;
        switch (row.kind) {
        case ButtonKind::View:
            run = [show = actions.showView, code] { show(code, ViewSwitch::Button); };
            break;
        case ButtonKind::Waterfall:
            run = [show = actions.showWaterfall, code] { show(code); };
            break;
        case ButtonKind::Command:
            run = actions.*row.run;
            break;
        }
        commands.addButton(row.name, Tr(row.tip), QString::fromLatin1(row.glyph), row.width, std::move(run));
    }
}

void AddEntry(GraphCommands& commands, QMenu* menu, GraphEntry entry, const GraphWindowActions& actions)
{
    struct EntryRow {
        GraphEntry entry;
        const char* name;
        const char* caption;
        std::function<void()> GraphWindowActions::*run;
    };
    static const EntryRow kEntries[] = {
        {GraphEntry::Print, "PrintTitle", "&Print", &A::printView},
        {GraphEntry::Export, "Export", "&Export Data", &A::exportData},
        {GraphEntry::Copy, "Copytitle", "&Copy", &A::copy},
        {GraphEntry::Properties, "PropertiesTitle", "&Properties", &A::propertiesEntry},
    };
    for (const EntryRow& row : kEntries)
        if (row.entry == entry)
            menu->addAction(commands.addCommand(row.name, Tr(row.caption), actions.*row.run));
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

} // namespace Zyl
