// The measurement window's menus and toolbar: view switching with the
// panels of empty views, the gating rule of averaged files, the gating
// panels by view, the sequential window's limits, help by view, the tool
// windows each command opens and the window it leaves active, export data,
// overlays and the window arrangement. Modal dialogs are recorded instead
// of run, help requests are recorded, messages scripted.
//
// The window under test holds a measurement computed from a synthetic
// impulse by the same calls a new measurement gets, so every view but the
// reverberation view has curves; the last test grabs each view to PNGs.

#include "document/ui/MainGraph.h"
#include "platform/files/QtSettingsFolder.h"
#include "ui/HelpWindow.h"
#include "app/ORV_32.h"
#include "ui/ToolWindow.h"
#include "ui/Windows.h"
#include "display/GraphRenderer.h"
#include "ui/GraphCanvas.h"
#include "ui/OutputCommands.h"
#include "analysis/Recalculate.h"
#include "analysis/WorkArrays.h"
#include "document/ContextIDs.h"
#include "document/CurveSets.h"
#include "document/HandOver.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "overlay/ui/OverlayGraph.h"
#include "document/ui/PropertiesForm.h"
#include "ui/WindowPlacement.h"

#include "support/DialogSeam.h"
#include "support/MenuLookup.h"
#include "support/Grab.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace {

// Creates the one QApplication that every test in this binary shares: gtest calls SetUp before the
// first test and TearDown after the last.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // argc and argv are static because QApplication keeps a reference to argc and the argv
        // pointer for its whole life; locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "test_menus";
        static char* argv[] = {name, nullptr};
        // As a function-local static, the settings folder is built before the QApplication and
        // lives until program exit, so it outlasts the application deleted in TearDown.
        static const Files::QtSettingsFolder
            qtSettings; // as the program: Qt keeps nothing in the user's QtProject.conf
        m_app = new QApplication(argc, argv);
        // The names are set right after construction and before any window exists, so anything
        // that reads them later, such as a default-constructed QSettings, sees these values.
        QApplication::setApplicationName(QStringLiteral("ZYL5"));
        QApplication::setOrganizationName(QStringLiteral("ZYL"));
    }
    void TearDown() override
    {
        // The application goes last, after every test has closed and deleted its frame; the
        // pointer is reset so a repeated TearDown does not delete twice.
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};
// Registration runs during static initialisation, before main; gtest owns the environment from
// here on, and the returned pointer is kept only to give the call a place to run.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// What a modal showing saw.
struct ModalCall {
    // dialog is the dialog's object name, active the window Module1 held as active, and caption
    // the active caption, all taken as the dialog appears; active is only ever compared, never
    // dereferenced.
    QString dialog;
    QObject* active = nullptr;
    QString caption;
};
// Cleared in SetUp and again by tests before a command, so its contents are the dialogs that
// command showed, in order.
std::vector<ModalCall> g_modals;
// Runs while a recorded dialog is "open".
std::function<void(QDialog*)> g_duringModal;

// Replaces a blocking modal run: it records the caller's state, shows the dialog so its widgets
// have geometry, lets g_duringModal click or inspect it, then hides it and returns at once.
void RecordModal(QDialog* dialog)
{
    // The record is taken before show(), so it reflects what the command set up before asking for
    // the dialog, not anything the dialog changes afterwards.
    g_modals.push_back({dialog->objectName(), Module1::ActiveMeasurementWindow.object(), Module1::ActiveWindowCaption});
    dialog->show();
    if (g_duringModal)
        g_duringModal(dialog);
    dialog->hide();
}

// Lists the object names in the order they were shown, so one expectation can compare a command's
// dialogs against a QStringList.
QStringList modalNames()
{
    QStringList names;
    for (const ModalCall& c : g_modals)
        names << c.dialog;
    return names;
}

// A help viewer that records each requested context number in order and shows nothing; close does
// nothing, so teardown has nothing to undo.
class RecordingHelp : public ContextIDs::HelpViewer {
public:
    void showContext(std::int32_t context) override { contexts.push_back(context); }
    void close() override {}
    std::vector<std::int32_t> contexts;
};

// A room-like impulse: a direct sound 50 ms in, where the acquisition puts
// the peak, followed by an exponentially decaying diffuse tail (about
// 0.4 s reverberation time) from a fixed pseudo-random sequence.
void FillHandOver(std::int32_t fs)
{
    // A fixed seed gives the same tail on every run, so curve counts and pixel checks repeat
    // exactly.
    std::uint32_t seed = 12345u;
    auto noise = [&seed] {
        // A linear congruential step that wraps at 2^32 through unsigned overflow; the top 24 bits
        // divided by 2^24 give [0, 1), and subtracting 0.5 gives [-0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) - 0.5;
    };
    // At 48000 Hz the peak is sample 2400, which is 50 ms in.
    const int peak = fs / 20;
    // Both buffers are zeroed first, so samples outside the range written below are zero and
    // nothing carries over from an earlier test.
    std::fill(Module1::MicImpulse.begin(), Module1::MicImpulse.end(), std::int16_t{0});
    std::fill(Module1::ReferenceImpulse.begin(), Module1::ReferenceImpulse.end(), std::int16_t{0});
    // ln(1000) is about 6.91, so exp(-6.91) is 1/1000, a 60 dB fall; spread over 0.4 * 48000 =
    // 19200 samples, that is about 0.00036 per sample.
    const double decayPerSample = 6.91 / (0.4 * fs); // amplitude falls 60 dB in 0.4 s
    // The tail runs from 24 samples after the peak to one second (fs samples) after it, so the
    // buffer must hold at least fs / 20 + fs samples, 50400 at 48000 Hz.
    for (int i = peak + 24; i < peak + fs; ++i) {
        // The magnitude stays at or below 6000 * 0.5 = 3000, well inside the int16 range, so the
        // cast cannot overflow.
        const double a = 6000.0 * std::exp(-(i - peak) * decayPerSample) * noise();
        Module1::MicImpulse[i] = static_cast<std::int16_t>(a);
    }
    // The tail starts after the peak, so these two samples are never overwritten; the reference
    // carries a single spike at the same sample.
    Module1::MicImpulse[peak] = 20000;
    Module1::MicImpulse[peak + 1] = -6000;
    Module1::ReferenceImpulse[peak] = 30000;
    // No delay and no down-sampling, so the buffers are read at the rate that was passed in.
    Module1::SampleDelay = 0;
    Module1::DownSampleFactor = 1;
    Module1::SampleFrequency = fs;
}

// Every test gets a fresh frame with a temporary configuration and working directory, dialogs
// routed to RecordModal, file and print dialogs cancelled, and help requests recorded; TearDown
// undoes this in reverse.
class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both temporary directories must exist; otherwise the redirects below would point at
        // nothing.
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        // On platforms that honour XDG_CONFIG_HOME, settings written during the test land in the
        // temporary folder instead of the user's.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_previousDir = QDir::currentPath();
        // Relative file names that commands write now land in m_start; TearDown restores the
        // previous directory.
        QDir::setCurrent(m_start.path());
        // The dialog hooks are set before the frame is built, so nothing done during its
        // construction can reach a real modal loop.
        Zyl::Dialogs().modal = &RecordModal;
        // No file or print dialog may block a test: each is cancelled.
        Zyl::Dialogs().file = &ZylTest::CancelFile;
        Zyl::Dialogs().printer = [](QWidget*, Zyl::PrintJob&) { return false; };
        // Clearing the records and the per-dialog hook keeps anything left by an earlier test out
        // of this test's expectations.
        g_modals.clear();
        g_duringModal = nullptr;
        // A fixed frame size keeps the sub-window geometry checks repeatable.
        frame = new ORV_32;
        frame->resize(1300, 900);
        frame->show();
        // Help is routed to the recorder only once the frame exists; TearDown hands it back to the
        // frame's own help window before the frame and the recorder go away.
        ContextIDs::SetHelpViewer(&help);
    }

    void TearDown() override
    {
        g_duringModal = nullptr;
        // Each window is marked saved (-1), so closing the frame asks no save question that would
        // wait for an answer.
        for (MainGraph* w : Module1::MeasurementWindows.windows())
            w->saved() = -1;
        // Help goes back to the frame's viewer before the frame and this fixture are destroyed, so
        // no later request reaches the destroyed recorder.
        ContextIDs::SetHelpViewer(frame->helpWindow());
        frame->close();
        delete frame;
        // No event loop runs, so deferred deletions posted by the close are delivered here;
        // otherwise closed windows would still be counted in MeasurementWindows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // A window left over would carry module-wide state into the next test; zero shows that
        // closing the frame took every measurement window with it.
        EXPECT_EQ(Module1::MeasurementWindows.count(), 0);
        QDir::setCurrent(m_previousDir);
    }

    // A long full-range two-channel measurement, filled and computed as
    // the acquisition does it.
    MainGraph* newMeasurement(const QString& caption, std::int32_t fs = 48000)
    {
        // FillHandOver writes the Module1 buffers that LoadFromBuffers reads, so it must run
        // first; the same fs goes to both.
        FillHandOver(fs);
        MainGraph* w = MainGraph::AddMeasurementWindow(frame->mdiArea());
        // The name lies inside m_start, so Save writes into the temporary folder.
        w->FileName() = QDir(m_start.path()).filePath(caption);
        w->SetSampleFrequency(fs);
        w->SetDownSampleFactor(1);
        // SetMLSLength gets 2^18 - 1 and SetImpulseLength gets 2^18, one more.
        w->SetMLSLength(262143);
        w->SetImpulseLength(262144);
        w->LoadFromBuffers();
        w->setWindowTitle(w->FileName());
        w->FormFileName() = w->FileName();
        // RecalculateImpulse runs both first and last among the recalculations, and RecalculateRT
        // is never called, which leaves the reverberation view without curves.
        w->RecalculateImpulse();
        w->RecalculatePhase();
        w->RecalculateCSD();
        w->RecalculateETC();
        w->RecalcLog();
        w->RecalculateLinearFrequency();
        w->RecalculateLF();
        w->RecalculateImpulse();
        w->FixFormInfo();
        // The sub-window is shown before the graphics are loaded and the form is set.
        w->subWindow()->show();
        w->LoadGraphics();
        w->SetNewForm();
        // Dialogs recorded while the window was built are dropped, so g_modals holds only what the
        // test's own commands show.
        g_modals.clear();
        return w;
    }

    // Fires the action named by the control, as its menu entry or button would; a missing name
    // fails with that name, and the ASSERT returns only from this helper.
    static void trigger(MainGraph* w, const char* control)
    {
        QAction* a = w->action(QString::fromLatin1(control));
        ASSERT_NE(a, nullptr) << control;
        a->trigger();
    }
    // A missing action counts as disabled, so a wrong name reads as disabled instead of crashing.
    static bool enabled(MainGraph* w, const char* control)
    {
        QAction* a = w->action(QString::fromLatin1(control));
        return a && a->isEnabled();
    }
    // The toolbar button and the menu entry are read together; a mismatch is reported as a
    // failure, and the button's state is returned.
    static bool gatingEnabled(MainGraph* w)
    {
        const bool button = enabled(w, "GatingBut");
        EXPECT_EQ(button, enabled(w, "GatingTitle")) << "the two gating controls always agree";
        return button;
    }

    // The set a view draws, through the view table; a code that is no view
    // fails the test instead of handing out an empty set.
    static std::span<CurveRecord> viewSet(MainGraph* w, int code)
    {
        // The span views the document's own storage, so a test can clear or edit the set in place
        // and see the effect on what the view draws.
        const std::span<CurveRecord> set = CurveSetOfView(w->document(), code);
        EXPECT_FALSE(set.empty()) << "view " << code << " is not in the view table";
        return set;
    }

    // Recomputes the set of view `code` as the view's own operation does.
    static void refill(MainGraph* w, int code)
    {
        // The view table supplies the recalculation; each lookup asserts, so an unknown code stops
        // the helper instead of silently computing nothing.
        const Zyl::ViewInfo* view = Zyl::FindView(code);
        ASSERT_NE(view, nullptr) << "view " << code << " is not in the view table";
        ASSERT_TRUE(view->recalculation.has_value()) << "view " << code << " has no recalculation";
        // The same Recalculate path with the interface work arrays refills a set that the previous
        // step of a test emptied.
        Analysis::Recalculate(w->document(), Analysis::InterfaceWork(), *view->recalculation);
    }

    // frame is built in SetUp and deleted in TearDown; help must outlive every request the frame
    // routes to it.
    ORV_32* frame = nullptr;
    RecordingHelp help;
    QTemporaryDir m_config;
    QTemporaryDir m_start;
    QString m_previousDir;
    // As a member, the guard is constructed before SetUp sets the hooks and destroyed after
    // TearDown.
    ZylTest::DialogSeamGuard m_dialogs;
};

// Separators come out as "-", so a whole menu, including where its separators fall, compares in
// one QStringList.
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// --- captions -------------------------------------------------------------------

TEST_F(Menus, MenuBarAndToolbarCarryTheirCaptionsInOrder)
{
    MainGraph* w = newMeasurement("captions.zyl");
    const QList<QAction*> menus = w->menuBar()->actions();
    QStringList titles;
    for (QAction* m : menus)
        titles << m->text();
    // Titles keep their ampersands, so the expectation checks the mnemonic letters as well.
    EXPECT_EQ(titles, QStringList({"&File", "O&verlay", "&Edit", "&View", "&Tools", "&Graphics", "&Window", "&Help"}));

    // menu(i) indexes the top-level actions by position; the title check above is what gives each
    // index its meaning.
    auto menu = [&](int i) { return menus[i]->menu(); };
    // "&Device Designer" sits in File itself, after the submenu.
    EXPECT_EQ(menuTexts(menu(0)), QStringList({"&Open", "&New Measurement", "&Device Designer", "&Close", "-", "&Save",
                                               "S&ave As", "-", "&Print", "-", "&Export Data", "Export &Bode Response",
                                               "&Write Impulse As *.pcm", "-", "&Properties", "&Exit"}));
    // New Measurement is a submenu action, so its entries are read through the action's own menu.
    EXPECT_EQ(menuTexts(w->action("NewMeasurementTitle")->menu()),
              QStringList({"&Normal Tranfer Function", "&Distortion", "&Tone Generator", "&Average"}));
    EXPECT_EQ(menuTexts(menu(1)), QStringList({"&New", "&Open"}));
    EXPECT_EQ(menuTexts(menu(2)), QStringList({"&Write Impulse As *.pcm", "&Copy"}));
    EXPECT_EQ(menuTexts(menu(3)),
              QStringList({"&Impulse Response", "&Linear Frequency Response", "&ETC", "&Reverberation Time",
                           "Low Frequency &Response", "-", "Logarthmic &Frequency Response", "&Loudspeaker Phase",
                           "&Cumulative Decay", "&Microphone / Loudspeaker Distance", "&Waterfall Plots"}));
    EXPECT_EQ(menuTexts(w->action("WFP")->menu()),
              QStringList({"Waterfall (&Low Frequency)", "&Waterfall (High Frequency)"}));
    EXPECT_EQ(menuTexts(menu(4)), QStringList({"&Gating", "&Properties", "&Sound Card Buffer Setting"}));
    EXPECT_EQ(menuTexts(menu(5)), QStringList({"&Co-Ordinates", "Colo&urs"}));
    EXPECT_EQ(menuTexts(menu(6)), QStringList({"&Tile Horizontally", "T&ile Vertically", "&Cascade", "&Step Window"}));
    EXPECT_EQ(menuTexts(menu(7)), QStringList({"&Help Topics"}));

    // Listed in left-to-right toolbar order; the loop checks each tooltip, that x increases, and
    // that every button sits one pixel below the plot.
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"Horizontal", "X/Y  Axis Limits"},
        {"GatingBut", "Gating Control"},
        {"ImpulseBut", "Impulse Response"},
        {"LinFreqResp", "Linear Frequency Response"},
        {"LowFreqBut", "Low Frequency Room Response"},
        {"LFTD", "3 D Low Frequency Spectral Decay plot"},
        {"RT60But", "Reverberation Time & Quality"},
        {"ETCBut", "Energy Time Curves"},
        {"SpkrMicDist", "Microphone / Loudspeaker Distance"},
        {"LogFreqRespBut", "Logarthmic Frequency Response"},
        {"SNBut", "Loudspeaker Phase Response"},
        {"CSDButton", "Cumulative Spectral Display"},
        {"CSDTD", "3 D High Frequency Spectral Decay plot"},
        {"Colors", "Color Selection"},
        {"PrintGraph", "Print"},
        {"PropertiesBut", "Measurement Information"},
        {"NewMeasurement", "New Measurement"},
        {"ShowSeqWindow", " Sequential Data Access -Only avalailable on New Measurements"},
    };
    // Pending events are processed so the layout has placed the plot and the buttons before any
    // geometry is read.
    QCoreApplication::processEvents();
    const QRect plot = w->Picture1()->geometry();
    int left = -1;
    // The width of an ordinary view button, the reference for the narrow and wide buttons checked
    // after the loop.
    const int plain = w->button("ImpulseBut")->width();
    for (const auto& [name, tip] : buttons) {
        QToolButton* b = w->button(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(tip)) << name;
        // left starts at -1, so the first button passes at any x of 0 or more.
        EXPECT_GT(b->x(), left) << name << " is right of the one before";
        EXPECT_EQ(b->y(), plot.top() + plot.height() + 1) << name;
        left = b->x();
    }
    // The two waterfall buttons share a width, two of them together are narrower than one plain
    // button, and the axis and gating buttons are wider and equal.
    EXPECT_EQ(w->button("LFTD")->width(), w->button("CSDTD")->width());
    EXPECT_LT(w->button("LFTD")->width() * 2, plain);
    EXPECT_GT(w->button("Horizontal")->width(), plain);
    EXPECT_EQ(w->button("GatingBut")->width(), w->button("Horizontal")->width());
}

// --- view switching ----------------------------------------------------------------

struct ViewCommand {
    // control is the action's object name, code the number GraphShown reports for the view, and
    // panel the object name of the dialog an empty view opens.
    const char* control;
    int code;
    const char* panel; // opened when the view has no curves
};
// Each view appears twice, once for its menu entry and once for its toolbar button, and both must
// behave alike; the waterfall codes 11 and 12 have their own tests.
const ViewCommand kViewCommands[] = {
    {"ImpulseTitle", 1, "ImpulseControl"},
    {"ImpulseBut", 1, "ImpulseControl"},
    {"LinearFrequencyResponse", 2, "LinearFrequencyControl"},
    {"LinFreqResp", 2, "LinearFrequencyControl"},
    {"ImpedanceTitle", 3, "LogFreqControl"},
    {"LogFreqRespBut", 3, "LogFreqControl"},
    {"VoltageTitle", 4, "LowFrequencyControl"},
    {"LowFreqBut", 4, "LowFrequencyControl"},
    {"ReverberationTitle", 5, "RT60Control"},
    {"RT60But", 5, "RT60Control"},
    {"EnergyTimeCurves", 6, "ETC"},
    {"ETCBut", 6, "ETC"},
    {"LoudspeakeTitle", 7, "PhaseControl"},
    {"SNBut", 7, "PhaseControl"},
    {"CSD", 10, "CSDWindow"},
    {"CSDButton", 10, "CSDWindow"},
};

TEST_F(Menus, ViewCommandsShowTheViewAndOpenThePanelOnlyOfAnEmptyView)
{
    MainGraph* w = newMeasurement("views.zyl");
    // Before each trigger a second window is made active, so w becoming active cannot happen by
    // chance.
    MainGraph* other = newMeasurement("other.zyl");
    // The reverberation view is the one a new measurement leaves empty.
    for (const ViewCommand& c : kViewCommands) {
        SCOPED_TRACE(c.control);
        std::span<CurveRecord> set = viewSet(w, c.code);
        // Only view 5 has to be computed first, because a new measurement leaves it empty.
        if (c.code == 5)
            w->RecalculateRT();
        // Precondition: the view has curves, so the first trigger must show it without opening any
        // panel.
        ASSERT_GT(set[0].CurveCount, 0);
        Module1::ActiveMeasurementWindow.set(other, other);
        g_modals.clear();
        trigger(w, c.control);
        EXPECT_EQ(w->GraphShown(), c.code);
        EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(w));
        EXPECT_EQ(Module1::ActiveWindowCaption, w->windowTitle());
        EXPECT_EQ(w->document().ShownCurves[0].CurveCount, set[0].CurveCount) << "the view's curves are loaded";
        EXPECT_TRUE(g_modals.empty()) << "a view with curves opens no panel";

        // Empties the set in place, passing its size less one; the next trigger then finds the
        // view without curves.
        Module1::ClearCurveRecords(set, static_cast<int>(set.size()) - 1);
        trigger(w, c.control);
        EXPECT_EQ(modalNames(), QStringList({c.panel})) << "an empty view asks for its settings";
        ASSERT_FALSE(g_modals.empty());
        // active is recorded as the dialog appears, so this shows the command made w active before
        // asking for the panel.
        EXPECT_EQ(g_modals[0].active, w) << "the panel acts on this window";
        EXPECT_EQ(w->GraphShown(), c.code);
        EXPECT_EQ(w->document().ShownCurves[0].CurveCount, 0);
        // The next row often reaches the same view through its other control, so it must start
        // with curves again.
        refill(w, c.code); // for the next row
    }
}

TEST_F(Menus, WaterfallCommandsShowTheirViewAndOpenTheParametersOfAnEmptyWaterfall)
{
    MainGraph* w = newMeasurement("waterfall.zyl");
    const struct {
        const char* control;
        int code;
        const char* panel;
    } rows[] = {
        {"LFTD", 12, "TDLFForm"}, {"WLF", 12, "TDLFForm"}, {"CSDTD", 11, "TDCSDForm"}, {"WHF", 11, "TDCSDForm"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.control);
        // The active window is cleared first, so refersTo(w) proves the command itself activated
        // w.
        Module1::ActiveMeasurementWindow.clear();
        g_modals.clear();
        trigger(w, r.control);
        EXPECT_EQ(w->GraphShown(), r.code);
        EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(w));
        // Nothing here clicks Update, so both waterfalls stay uncomputed and every row, including
        // the second of each pair, expects the parameter panel.
        EXPECT_EQ(modalNames(), QStringList({r.panel}));
    }
}

// Pixels of the back buffer in a colour-table entry.
int CountColour(const QImage& image, std::int32_t entry)
{
    // Alpha is forced opaque on both sides, so pixels compare by RGB alone whatever alpha the
    // buffer stores.
    const QRgb c = Zyl::TableColour(entry) | 0xff000000u;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) | 0xff000000u) == c ? 1 : 0;
    return n;
}

// Pixels in a colour-table entry inside the plot rectangle of `record` as
// the screen's drawing places it on `canvas` (2 pixels in from the frame):
// the legend, the captions and the scales lie outside it.
int CountColourInPlot(const GraphCanvas& canvas, const ViewRecord& record, std::int32_t entry)
{
    // Counts over the back buffer, which is what the screen drawing painted, not a fresh grab.
    const QImage& image = canvas.backBuffer();
    const Zyl::RenderProfile profile = Zyl::RenderProfile::Screen();
    // sx and sy scale the profile's logical coordinates to buffer pixels; a logical width of 1000
    // on a 2000-pixel buffer gives sx = 2.
    const double sx = image.width() / double(profile.logicalWidth);
    const double sy = image.height() / double(profile.logicalHeight);
    // Left and top round up and right and bottom round down, each then 2 pixels further in, so the
    // rectangle keeps off the frame lines; intersection keeps it within the image.
    const QRect plot = QRect(QPoint(int(std::ceil(record.PlotLeft * sx)) + 2, int(std::ceil(record.PlotTop * sy)) + 2),
                             QPoint(int(record.PlotRight * sx) - 2, int(record.PlotBottom * sy) - 2))
                           .intersected(image.rect());
    const QRgb c = Zyl::TableColour(entry) | 0xff000000u;
    int n = 0;
    // Both bounds are inclusive, since QRect's right and bottom are the last column and row.
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            n += (image.pixel(x, y) | 0xff000000u) == c ? 1 : 0;
    return n;
}

// True when two curves come out on the same pixels (levels within 1.5
// pixels, `pixelsPerLevel` apart per unit): drawn later, the second hides
// the first.
bool samePixels(const CurveRecord& a, const CurveRecord& b, double pixelsPerLevel)
{
    // Curves with different point counts are never treated as covering each other.
    if (a.PointCount != b.PointCount)
        return false;
    // The loop also stops at CurvePointCapacity, so a count above the arrays' size reads nothing
    // past them; X must match exactly, while levels 0.5 apart at 2 pixels per unit (1 pixel) still
    // count as the same.
    for (int i = 0; i < a.PointCount && i < CurvePointCapacity; ++i)
        if (a.X[static_cast<std::size_t>(i)] != b.X[static_cast<std::size_t>(i)] ||
            std::fabs(a.Level[static_cast<std::size_t>(i)] - b.Level[static_cast<std::size_t>(i)]) * pixelsPerLevel >
                1.5)
            return false;
    return true;
}

// The whole life of both waterfalls in one measurement window: the first
// showing computes nothing and asks for the parameters; the panel's Update
// fills the set; later showings only draw; slices kept under a cleared flag
// are recomputed; LoadGraphics computes a cleared waterfall; Copy of the
// high-frequency one carries its slices as polygons.
TEST_F(Menus, WaterfallsAreComputedOnUpdateAndThenOnlyRedrawn)
{
    // Runs once per waterfall over one window, so each row also sees whatever the earlier row left
    // on the shared document.
    MainGraph* w = newMeasurement("waterfalls.zyl");
    // showNormal and a fixed size give the canvas a definite area for the pixel count further on.
    w->subWindow()->showNormal();
    w->subWindow()->resize(1000, 700);
    MeasurementDocument& d = w->document();
    struct Row {
        const char* control;
        int code;
        const char* panel;
        // A pointer to member lets one loop read and write TDLFDone or TDCSDDone on the same
        // document.
        std::int32_t MeasurementDocument::*done;
    };
    const Row rows[] = {{"WLF", 12, "TDLFForm", &MeasurementDocument::TDLFDone},
                        {"WHF", 11, "TDCSDForm", &MeasurementDocument::TDCSDDone}};
    // A computed waterfall has a header count of 35 and slices 1 to 35, each in its own slot with
    // 100 to 1000 points.
    auto filled = [](std::span<const CurveRecord> set) {
        if (set[0].CurveCount != 35)
            return false;
        for (int k = 1; k <= 35; ++k) {
            const CurveRecord& r = set[static_cast<std::size_t>(k)];
            if (r.Slot != k || r.PointCount < 100 || r.PointCount > 1000)
                return false;
        }
        return true;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control);
        std::span<CurveRecord> set = viewSet(w, r.code);
        // Both waterfalls start uncomputed in a new measurement, and every later step of the row
        // relies on that.
        ASSERT_EQ(set[0].CurveCount, 0);
        ASSERT_EQ(d.*r.done, 0);

        // First showing: nothing computed yet; the panel's Update computes.
        g_modals.clear();
        // Stays -1 unless the panel really opens, so a missing panel also fails the check against
        // 0.
        int duringPanel = -1;
        // The hook reads the count at the moment the panel appears, then clicks Update; an ASSERT
        // inside the lambda returns only from the lambda.
        g_duringModal = [&](QDialog* panel) {
            duringPanel = set[0].CurveCount;
            auto* update = panel->findChild<QPushButton*>(QStringLiteral("UpDateBut"));
            ASSERT_NE(update, nullptr);
            update->click();
        };
        trigger(w, r.control);
        g_duringModal = nullptr;
        EXPECT_EQ(modalNames(), QStringList({r.panel}));
        EXPECT_EQ(duringPanel, 0) << "the view command itself computes nothing";
        EXPECT_EQ(w->GraphShown(), r.code);
        EXPECT_TRUE(filled(set));
        EXPECT_EQ(d.*r.done, 1);

        // The slices are on screen, in the slice colour over the background.
        const QImage shot = w->grab().toImage();
        ZylTest::SaveGrab(shot, QStringLiteral("wire-waterfall-%1.png").arg(r.code));
        // More than 2000 pixels in table entry 3 show that slices were drawn, not only the
        // background and frame.
        EXPECT_GT(CountColour(w->canvas()->backBuffer(), Module1::ColourTable[3]), 2000);

        // Shown again: drawn from the stored slices, no panel, no computing.
        set[1].Level[0] = 12345.0f;
        // Switching to the impulse view first makes the next trigger a real change of view.
        trigger(w, "ImpulseBut");
        g_modals.clear();
        trigger(w, r.control);
        EXPECT_TRUE(g_modals.empty());
        EXPECT_EQ(set[1].Level[0], 12345.0f);
        // The grab forces a paint from the stored slices.
        w->grab();

        // A cleared flag over kept slices: recomputed from the data, not shown.
        d.*r.done = 0;
        trigger(w, r.control);
        EXPECT_TRUE(g_modals.empty());
        EXPECT_NE(set[1].Level[0], 12345.0f);
        EXPECT_EQ(d.*r.done, 1);

        // LoadGraphics on a cleared, emptied waterfall computes it.
        Module1::ClearCurveRecords(set, 35);
        d.*r.done = 0;
        w->LoadGraphics();
        EXPECT_TRUE(filled(set));
        EXPECT_EQ(d.*r.done, 1);
        EXPECT_TRUE(g_modals.empty());
    }

    // Copy of the high-frequency waterfall: an SVG with the 35 slices as
    // filled polygons, and the bitmap.
    trigger(w, "WHF");
    // Clearing first means the MIME data read below can only have come from Copy.
    QGuiApplication::clipboard()->clear();
    trigger(w, "Copytitle");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
    const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
    // The SVG writes a polygon as a path; the column-by-column fill of a
    // plain surface would give rectangles of four corners instead.
    int slicePaths = 0;
    // Each "<path" element is cut at its closing '>'; one with more than 50 " L" segments counts
    // as a slice outline.
    for (qsizetype at = svg.indexOf("<path"); at >= 0; at = svg.indexOf("<path", at + 1)) {
        const QByteArray path = svg.mid(at, svg.indexOf('>', at) - at);
        slicePaths += path.count(" L") > 50 ? 1 : 0;
    }
    EXPECT_GE(slicePaths, 35);
    EXPECT_TRUE(svg.contains("Bartlett") || svg.contains("Blackman")) << "the gate block of the header";
    EXPECT_TRUE(data->hasImage());
    ZylTest::SaveGrab(svg, QStringLiteral("wire-waterfall-11-copy.svg"));
}

// --- gating rule ---------------------------------------------------------------

TEST_F(Menus, AveragedFileGatingFollowsTheLastToolbarButton)
{
    MainGraph* w = newMeasurement("average.zyl");
    // A fresh window starts with gating on, and a plain window's buttons leave it on.
    EXPECT_TRUE(gatingEnabled(w));
    // An ordinary window: no button changes gating.
    trigger(w, "ImpulseBut");
    EXPECT_TRUE(gatingEnabled(w));

    // FileAverage = 1 makes the document an averaged file; the rule applies from the next button
    // press.
    w->document().FormConfig.FileAverage = 1;
    trigger(w, "ImpulseBut");
    // The impulse button turns gating off, and the log-frequency button turns it back on.
    EXPECT_FALSE(gatingEnabled(w));
    trigger(w, "LogFreqRespBut");
    EXPECT_TRUE(gatingEnabled(w));
    // Menu entries leave gating alone, in both states.
    for (const char* entry : {"ImpulseTitle", "ImpedanceTitle", "CoOrdinatesTitle", "HelpTopics"})
        trigger(w, entry);
    EXPECT_TRUE(gatingEnabled(w));

    // The gating button disables gating, and still opens the panel.
    g_modals.clear();
    trigger(w, "GatingBut");
    EXPECT_FALSE(gatingEnabled(w));
    // The panel that opens belongs to the log-frequency view, the one still shown.
    EXPECT_EQ(modalNames(), QStringList({"LogFreqControl"}));
    trigger(w, "ImpedanceTitle");
    EXPECT_FALSE(gatingEnabled(w));

    // Every other button disables gating, the waterfall entries too.
    for (const char* control :
         {"Horizontal", "LinFreqResp", "LowFreqBut", "LFTD", "RT60But", "ETCBut", "SpkrMicDist", "SNBut", "CSDButton",
          "CSDTD", "Colors", "PrintGraph", "PropertiesBut", "NewMeasurement", "ShowSeqWindow", "WLF", "WHF"}) {
        SCOPED_TRACE(control);
        // Each row starts from the log-frequency button, which turns gating back on, so every
        // control is tried from the enabled state.
        trigger(w, "LogFreqRespBut");
        ASSERT_TRUE(gatingEnabled(w));
        // A disabled control (the averaged window has some) runs nothing;
        // the rule is its first step, so it is run directly there.
        QAction* a = w->action(control);
        a->setEnabled(true);
        a->trigger();
        EXPECT_FALSE(gatingEnabled(w));
        // Setting FileAverage again after each control means the next row sees an averaged file
        // whatever the command did to it.
        w->document().FormConfig.FileAverage = 1;
    }
}

TEST_F(Menus, ControlsRuledOutByTheKindOfMeasurement)
{
    MainGraph* w = newMeasurement("kinds.zyl");
    // A full-range two-channel new measurement enables every listed control, and the sequential
    // button is visible.
    for (const char* c : {"LinFreqResp", "RT60But", "SpkrMicDist", "CSDButton", "CSDTD", "ETCBut", "ShowSeqWindow",
                          "LFTD", "ImpulseBut", "GatingBut", "WHF", "CSD"})
        EXPECT_TRUE(enabled(w, c)) << c;
    EXPECT_TRUE(w->button("ShowSeqWindow")->isVisibleTo(w));

    MeasurementDocument& d = w->document();
    // A down-sample factor of 64, re-read by FixFormInfo, turns off the high-frequency,
    // reverberation and distance controls, while the impulse button and the low-frequency
    // waterfall stay on.
    d.FormDownSampleFactor = 64;
    w->FixFormInfo();
    for (const char* c : {"LinFreqResp", "LinearFrequencyResponse", "CSDTD", "CSDButton", "CSD", "ReverberationTitle",
                          "MicrophoneSpeakDist", "WHF"})
        EXPECT_FALSE(enabled(w, c)) << c;
    EXPECT_TRUE(enabled(w, "ImpulseBut"));
    EXPECT_TRUE(enabled(w, "WLF"));

    MainGraph* avg = newMeasurement("averaged.zyl");
    avg->document().FormConfig.FileAverage = 1;
    // The view is set before FixFormInfo because the averaged-file gating state depends on the
    // shown view: view 3 keeps gating, while view 1 below loses it.
    avg->GraphShown() = 3;
    avg->FixFormInfo();
    EXPECT_TRUE(gatingEnabled(avg)) << "the fractional-octave view keeps gating";
    for (const char* c : {"RT60But", "ReverberationTitle", "SpkrMicDist", "MicrophoneSpeakDist", "CSDButton", "CSD",
                          "ShowSeqWindow", "CSDTD", "LFTD"})
        EXPECT_FALSE(enabled(avg, c)) << c;
    EXPECT_TRUE(enabled(avg, "WLF")) << "the waterfall entries stay";
    EXPECT_TRUE(enabled(avg, "ImpulseBut"));
    // isVisibleTo(avg) reads the button's own visibility inside the window, whether or not the
    // window is on screen.
    EXPECT_FALSE(avg->button("ShowSeqWindow")->isVisibleTo(avg));
    avg->GraphShown() = 1;
    avg->FixFormInfo();
    EXPECT_FALSE(gatingEnabled(avg));

    MainGraph* one = newMeasurement("one.zyl");
    // With one channel only the distance controls go off; the phase button stays on.
    one->document().FormConfig.TwoChannel = 0;
    one->FixFormInfo();
    EXPECT_FALSE(enabled(one, "SpkrMicDist"));
    EXPECT_FALSE(enabled(one, "MicrophoneSpeakDist"));
    EXPECT_TRUE(enabled(one, "SNBut"));
}

// --- gating panels ---------------------------------------------------------------

TEST_F(Menus, GatingOpensThePanelOfTheShownView)
{
    MainGraph* w = newMeasurement("gating.zyl");
    // Views 11 and 12 reach the waterfall parameter panels; view 8 is left out here and checked
    // below to open nothing.
    const std::pair<int, const char*> rows[] = {{1, "ImpulseControl"}, {2, "LinearFrequencyControl"},
                                                {3, "LogFreqControl"}, {4, "LowFrequencyControl"},
                                                {5, "RT60Control"},    {6, "ETC"},
                                                {7, "PhaseControl"},   {10, "CSDWindow"},
                                                {11, "TDCSDForm"},     {12, "TDLFForm"}};
    for (const auto& [code, panel] : rows) {
        SCOPED_TRACE(code);
        w->GraphShown() = code;
        // Active window and caption are cleared, so the values recorded with the panel must have
        // been set by the gating command.
        Module1::ActiveMeasurementWindow.clear();
        Module1::ActiveWindowCaption.clear();
        g_modals.clear();
        trigger(w, "GatingTitle"); // always, whether the view has curves or not
        EXPECT_EQ(modalNames(), QStringList({panel}));
        ASSERT_EQ(g_modals.size(), 1u);
        EXPECT_EQ(g_modals[0].active, w);
        EXPECT_EQ(g_modals[0].caption, w->windowTitle());
    }
    // View 8 has no gating panel, so the gating button records nothing.
    w->GraphShown() = 8;
    g_modals.clear();
    trigger(w, "GatingBut");
    EXPECT_TRUE(g_modals.empty());

    // One channel: the phase view warns and opens nothing, and stays shown.
    Zyl::RecordingMessages messages;
    w->document().FormConfig.TwoChannel = 0;
    // The phase view still has curves, so showing it gives no warning; only the gating command
    // warns about the single channel.
    trigger(w, "LoudspeakeTitle");
    trigger(w, "GatingTitle");
    EXPECT_TRUE(g_modals.empty());
    ASSERT_EQ(messages.shown().size(), 1u) << "the phase view has curves: only Gating warns";
    EXPECT_EQ(messages.shown()[0].text, "Phase measurements are not possible in single channel mode");
    EXPECT_EQ(messages.shown()[0].title, "ZYL5.xxx");
    EXPECT_EQ(w->GraphShown(), 7);
}

TEST_F(Menus, APanelThatChangesTheViewIsFollowedByTheNextViewsPanel)
{
    MainGraph* w = newMeasurement("chain.zyl");
    // The energy-time panel is tested first and the impulse panel after
    // it: a switch to the impulse view meanwhile opens that panel too,
    // while a switch to a view tested earlier opens nothing more.
    g_duringModal = [w](QDialog* d) {
        if (d->objectName() == "ETC")
            w->GraphShown() = 1;
        if (d->objectName() == "ImpulseControl")
            w->GraphShown() = 6;
    };
    w->GraphShown() = 6;
    trigger(w, "GatingTitle");
    EXPECT_EQ(modalNames(), QStringList({"ETC", "ImpulseControl"}));
}

// --- sequential window ----------------------------------------------------------

TEST_F(Menus, SequentialWindowOpensOnlyWithinTheSequentialLimits)
{
    // Every opening row works out to 700 or less and every refused one to more than 700, each
    // worked out in the row comments.
    MainGraph* w = newMeasurement("seq.zyl");
    MeasurementDocument& d = w->document();
    const struct {
        int view;
        int slices;
        float finishOrSpan;
        bool opens;
    } rows[] = {
        {4, 4, 0, true},                      // 80 x 3 + 125 + 50 = 415
        {4, 6, 0, true},                      // 575
        {4, 8, 0, false},                     // 735
        {5, 0, 650, true},                    // 700: only values above the limit are refused
        {5, 0, 651, false},                   // 701
        {12, 0, 300, true},                   // 90 x 1.25 + 50 + 300 = 462.5
        {12, 0, 600, false}, {1, 0, 0, true}, // no check
        {7, 0, 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.view << " " << r.slices << " " << r.finishOrSpan);
        // Each row sets every input of both checks, the low-frequency fields and the waterfall
        // ones, so rows do not depend on one another.
        d.GraphShown = r.view;
        d.FormConfig.LowFreqGateTime = 100.0f;
        d.FormConfig.LowFreqSliceSpacing = 80.0f;
        d.FormConfig.LowFreqSliceNum = r.slices;
        // RTFinish is an integer, so the float column is truncated; 650 and 651 are whole numbers
        // and pass through unchanged.
        d.FormConfig.RTFinish = static_cast<std::int32_t>(r.finishOrSpan);
        d.LFTDGateTime = 90.0f;
        d.LFTDTimeSpan = r.finishOrSpan;
        // A fresh recorder for each row, so the one-message count covers only this row's refusal.
        Zyl::RecordingMessages messages;
        Module1::ActiveMeasurementWindow.clear();
        g_modals.clear();
        trigger(w, "ShowSeqWindow");
        if (r.opens) {
            EXPECT_EQ(modalNames(), QStringList({"SeqForm"}));
            EXPECT_TRUE(messages.shown().empty());
            EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(w));
        } else {
            EXPECT_TRUE(g_modals.empty());
            EXPECT_EQ(messages.shown().size(), 1u) << "the check says why";
            // A refusal leaves the active window as it was cleared above.
            EXPECT_FALSE(Module1::ActiveMeasurementWindow.refersTo(w));
        }
    }
}

// --- help ----------------------------------------------------------------------------

TEST_F(Menus, HelpTopicsOpenTheTopicOfTheShownView)
{
    MainGraph* w = newMeasurement("help.zyl");
    // View 8 and code 0 expect no help request at all; views 10 and 11 share one context, and 4
    // and 12 share another.
    const std::pair<int, int> rows[] = {{1, 640}, {2, 710},  {3, 810},  {4, 720},  {5, 730}, {6, 500},
                                        {7, 760}, {10, 770}, {11, 770}, {12, 720}, {8, 0},   {0, 0}};
    for (const auto& [view, context] : rows) {
        SCOPED_TRACE(view);
        help.contexts.clear();
        w->GraphShown() = view;
        trigger(w, "HelpTopics");
        // Code 0 stands for an empty vector: the command must not call showContext with 0.
        if (context)
            EXPECT_EQ(help.contexts, std::vector<std::int32_t>({context}));
        else
            EXPECT_TRUE(help.contexts.empty());
    }
}

// --- tool windows --------------------------------------------------------------------

TEST_F(Menus, ToolCommandsOpenTheirWindowOnTheRightActiveWindow)
{
    // Two windows, so "other" can be made active before each command and the switch to w shows up.
    MainGraph* w = newMeasurement("tools.zyl");
    MainGraph* other = newMeasurement("elsewhere.zyl");
    // An averaged file, so a toolbar button's gating rule shows up in gatingEnabled, while menu
    // entries leave gating on.
    w->document().FormConfig.FileAverage = 1;
    const struct {
        // modal means the window comes through RecordModal, gatingRule that the control turns
        // gating off, active that w becomes the active window, and caption that the active caption
        // becomes w's title.
        const char* control;
        const char* window;
        bool modal;
        bool gatingRule;
        bool active;
        bool caption;
    } rows[] = {
        {"Prop", "PropertiesForm", true, false, true, true},
        {"PropertiesTitle", "PropertiesForm", true, false, true, true},
        {"PropertiesBut", "PropertiesForm", true, true, true, true},
        {"ColoursTitle", "ColorForm", true, false, false, false},
        {"Colors", "ColorForm", true, true, true, false},
        {"CoOrdinatesTitle", "CoOrdinates", true, false, false, false},
        {"Horizontal", "CoOrdinates", true, true, true, true},
        {"MicrophoneSpeakDist", "MicSpeaker", false, false, true, false},
        {"SpkrMicDist", "MicSpeaker", true, true, true, true},
        {"BufferAdjust", "BufferSetting", true, false, false, false},
        {"ToneGen", "ToneGenerator", true, false, false, false},
        {"Distortion", "DistForm", true, false, false, false},
        {"AverageMenue", "Average", false, false, false, false},
        {"DeviDesigner", "DeviceDesigner", false, false, false, false},
        {"FFR", "RecPlayfrm", false, false, false, false},
        {"NewMeasurement", "RecPlayfrm", false, true, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.control);
        // Each row starts with gating on, the other window active and the caption "before", so
        // every expectation reflects only this control.
        trigger(w, "LogFreqRespBut");
        ASSERT_TRUE(gatingEnabled(w));
        Module1::ActiveMeasurementWindow.set(other, other);
        Module1::ActiveWindowCaption = QStringLiteral("before");
        // A tool window left visible by an earlier row is hidden, so the visibility check proves
        // this command showed it.
        if (ToolWindow* t = Zyl::ToolWindows().loaded(QString::fromLatin1(r.window)))
            t->hide();
        // Marked saved, so the properties commands' change of the flag can be seen below.
        w->saved() = -1;
        g_modals.clear();
        // The properties button composes the information lines, which in
        // an averaged window rules out the distance commands; their
        // dispatch is what is checked here.
        w->action(r.control)->setEnabled(true);
        trigger(w, r.control);
        if (r.modal) {
            EXPECT_EQ(modalNames(), QStringList({r.window}));
        } else {
            EXPECT_TRUE(g_modals.empty());
            ToolWindow* t = Zyl::ToolWindows().loaded(QString::fromLatin1(r.window));
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->isVisible());
            t->hide();
        }
        EXPECT_EQ(Module1::ActiveMeasurementWindow.refersTo(w), r.active);
        EXPECT_EQ(Module1::ActiveWindowCaption == w->windowTitle(), r.caption);
        EXPECT_EQ(gatingEnabled(w), !r.gatingRule);
        if (r.modal && !g_modals.empty()) {
            EXPECT_EQ(g_modals[0].active == w, r.active) << "the dialog saw the window it acts on";
        }
    }
    // Every properties command marks the window changed first: the dialog
    // edits its information lines.
    for (const char* control : {"PropertiesBut", "Prop", "PropertiesTitle"}) {
        w->saved() = -1;
        trigger(w, control);
        // 0 is the changed state, which a later close would ask about.
        EXPECT_EQ(w->saved(), 0) << control;
    }
}

// Collects warning text from Qt's message handler while the distance test runs.
QStringList g_qtWarnings;

// Only QtWarningMsg is kept; every other message type is dropped and not passed to the previous
// handler.
void RecordQtWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_qtWarnings << text;
}

TEST_F(Menus, DistanceButtonShowsTheWindowModallyAfterTheMenuShowedItModeless)
{
    MainGraph* w = newMeasurement("distance.zyl");
    // With a real modal loop, the second trigger below does not return until the window closes, so
    // the timer callback is what ends the run.
    Zyl::Dialogs().modal = &Zyl::RunModalLoop; // a real modal run
    g_qtWarnings.clear();
    // Warnings are captured across both triggers, and the previous handler is put back afterwards.
    const QtMessageHandler previous = qInstallMessageHandler(&RecordQtWarning);
    trigger(w, "MicrophoneSpeakDist");
    // A QPointer, so the checks after the run notice a deleted window instead of reading a
    // dangling one.
    QPointer<ToolWindow> distance = Zyl::ToolWindows().loaded(QStringLiteral("MicSpeaker"));
    ASSERT_TRUE(distance && distance->isVisible());
    EXPECT_FALSE(distance->isModal());
    int runs = 0;
    // Inside the button's run: the window is the modal one, and a second
    // press of the button (through its action, as a shortcut would) does
    // not start a run inside the run.
    QTimer::singleShot(0, distance, [&] {
        ++runs;
        EXPECT_EQ(QApplication::activeModalWidget(), distance.data());
        trigger(w, "SpkrMicDist");
        EXPECT_EQ(QApplication::activeModalWidget(), distance.data());
        distance->reject();
    });
    // Blocks in the modal loop until the callback's reject() ends it; the callback must therefore
    // run exactly once.
    trigger(w, "SpkrMicDist");
    qInstallMessageHandler(previous);
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(distance);
    EXPECT_FALSE(distance->isVisible());
    EXPECT_FALSE(distance->isModal());
    // A Qt warning containing "Recursive" would mean a run inside the run had started; on failure
    // every warning is printed.
    EXPECT_TRUE(g_qtWarnings.filter(QStringLiteral("Recursive")).isEmpty()) << g_qtWarnings.join('\n').toStdString();
    // The menu shows it modeless again afterwards.
    trigger(w, "MicrophoneSpeakDist");
    EXPECT_TRUE(distance->isVisible());
    EXPECT_FALSE(distance->isModal());
    distance->hide();
}

TEST_F(Menus, AxisLimitsDialogReopensAThirdDownTheScreen)
{
    MainGraph* w = newMeasurement("coordinates.zyl");
    for (const char* control : {"Horizontal", "CoOrdinatesTitle"}) {
        // Moved to (10, 10) first, so the position check proves the command placed it a third of
        // the screen height down, for example at 360 on a 1080-pixel screen.
        ToolWindow* dialog = Zyl::ToolWindows().window("CoOrdinates");
        dialog->move(10, 10);
        trigger(w, control);
        EXPECT_EQ(dialog->y(), dialog->screen()->geometry().height() / 3) << control;
    }
}

TEST_F(Menus, DistortionShowsTheBusyPointerWhileItsWindowIsOpen)
{
    MainGraph* w = newMeasurement("busy.zyl");
    Qt::CursorShape during = Qt::ArrowCursor;
    // The cursor is read inside the hook, while the dialog counts as open; afterwards it must be
    // the arrow again.
    g_duringModal = [&](QDialog*) { during = w->cursor().shape(); };
    trigger(w, "Distortion");
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

// --- export, print, copy -------------------------------------------------------------

TEST_F(Menus, ExportDataCopiesTheShownCurvesAndRefusesTheWaterfalls)
{
    // A second window, so Export's switch of the active window to w can be seen.
    MainGraph* w = newMeasurement("export.zyl");
    MainGraph* other = newMeasurement("other.zyl");
    // The energy-time view is shown, so Export copies the ETC set.
    trigger(w, "ETCBut");
    // Export's set is cleared first, so the counts checked below come from this Export alone.
    Module1::ClearCurveRecords(Module1::ExportCurves, 10);
    Module1::ActiveMeasurementWindow.set(other, other);
    g_modals.clear();
    trigger(w, "Export");
    EXPECT_EQ(modalNames(), QStringList({"DataExport"}));
    EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(w));
    const int n = w->document().ETCCurves[0].CurveCount;
    ASSERT_GT(n, 0);
    EXPECT_EQ(Module1::ExportCurves[0].CurveCount, n);
    EXPECT_EQ(Module1::ExportCurves[1].Title, w->document().ShownCurves[1].Title);

    // A waterfall: a warning, nothing exported, the active window kept.
    w->GraphShown() = 11;
    Module1::ActiveMeasurementWindow.set(other, other);
    Module1::ActiveWindowCaption.clear();
    Zyl::RecordingMessages messages;
    g_modals.clear();
    trigger(w, "Export");
    EXPECT_TRUE(g_modals.empty());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "Data cannot be exported from 3 D graphics");
    EXPECT_EQ(messages.shown()[0].title, "ZYL5.xxx");
    // The earlier count shows nothing was exported; the active window stays "other" while the
    // caption is still set to w's title.
    EXPECT_EQ(Module1::ExportCurves[0].CurveCount, n);
    EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(other));
    EXPECT_EQ(Module1::ActiveWindowCaption, w->windowTitle());
}

// An averaged file, so the print button's gating rule shows up in gatingEnabled.
TEST_F(Menus, PictureAndExportCommandsDispatchWithoutDialogs)
{
    MainGraph* w = newMeasurement("print.zyl");
    MainGraph* other = newMeasurement("other.zyl");
    w->document().FormConfig.FileAverage = 1;
    // The picture commands make the window active, the exports do not.
    const struct {
        const char* control;
        bool gatingRule;
        bool activates;
    } rows[] = {{"PrintGraph", true, true},    {"PrintTitle", false, true}, {"Copytitle", false, true},
                {"WriteAsWave", false, false}, {"WriteWave", false, false}, {"ExportBode", false, false}};
    for (const auto& [control, gatingRule, activates] : rows) {
        SCOPED_TRACE(control);
        trigger(w, "LogFreqRespBut");
        Module1::ActiveMeasurementWindow.set(other, other);
        // Info line two is emptied, so finding it filled shows that the command composed the
        // information lines.
        w->SetFormInfoTwo(QString());
        g_modals.clear();
        trigger(w, control);
        // The fixture cancels every file and print dialog, so no command here records a modal.
        EXPECT_TRUE(g_modals.empty());
        EXPECT_EQ(gatingEnabled(w), !gatingRule);
        EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(activates ? w : other));
        // Printing composes the information lines first.
        EXPECT_EQ(w->GetFormInfoTwo().isEmpty(), !gatingRule);
    }
}

// --- overlays and windows -----------------------------------------------------------

TEST_F(Menus, OverlayCommandsNumberTheirWindows)
{
    MainGraph* w = newMeasurement("overlay.zyl");
    // The overlay counters are module-wide, so they are read first and every check is made
    // relative to them.
    const int windowsBefore = Module1::OverlayWindowCount;
    const int namesBefore = Module1::NewOverlayCount;
    trigger(w, "NewOverlay");
    trigger(w, "OpenOverlay");
    trigger(w, "NewOverlay");
    EXPECT_EQ(Module1::OverlayWindowCount, windowsBefore + 3);
    // Open adds a window but takes no new-overlay name, so windows rise by 3 and names by 2.
    EXPECT_EQ(Module1::NewOverlayCount, namesBefore + 2);
    // Items are numbered from 1 after windowsBefore, the same numbers OverlayIndex carries.
    OverlayGraph* first = Module1::OverlayWindows.item(windowsBefore + 1);
    OverlayGraph* opened = Module1::OverlayWindows.item(windowsBefore + 2);
    OverlayGraph* second = Module1::OverlayWindows.item(windowsBefore + 3);
    ASSERT_TRUE(first && opened && second);
    EXPECT_EQ(first->OverlayIndex, windowsBefore + 1);
    EXPECT_EQ(opened->OverlayIndex, windowsBefore + 2);
    EXPECT_EQ(first->FileName, QStringLiteral("NewOverlay %1").arg(namesBefore + 1));
    EXPECT_EQ(second->FileName, QStringLiteral("NewOverlay %1").arg(namesBefore + 2));
    // Up the parent chain: the sub-window, the area's viewport, then the area itself.
    EXPECT_EQ(first->parentWidget()->parentWidget()->parentWidget(), frame->mdiArea()) << "in the frame's area";
}

TEST_F(Menus, WindowCommandsArrangeTheFramesWindows)
{
    MainGraph* a = newMeasurement("a.zyl");
    MainGraph* b = newMeasurement("b.zyl");
    // Events are processed so both sub-windows have their first geometry before anything is
    // arranged.
    QCoreApplication::processEvents();
    trigger(a, "TileWindowTitle"); // side by side
    QRect ra = a->subWindow()->geometry(), rb = b->subWindow()->geometry();
    EXPECT_EQ(ra.top(), rb.top());
    EXPECT_NE(ra.left(), rb.left());
    trigger(a, "TileverticalTitle"); // one above another
    ra = a->subWindow()->geometry();
    rb = b->subWindow()->geometry();
    EXPECT_EQ(ra.left(), rb.left());
    EXPECT_NE(ra.top(), rb.top());
    // Vertical tiling gives each window the viewport's full width.
    EXPECT_EQ(ra.width(), frame->mdiArea()->viewport()->width());
    trigger(a, "CascadeTitle");
    ra = a->subWindow()->geometry();
    rb = b->subWindow()->geometry();
    EXPECT_NE(ra.topLeft(), rb.topLeft());

    // Close asks as a closing window does; a saved window just goes.
    a->saved() = -1;
    trigger(a, "CloseTitle");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Module1::MeasurementWindows.count(), 1);
}

TEST_F(Menus, FileEntriesReachTheDocumentCommands)
{
    MainGraph* w = newMeasurement("file.zyl");
    // A static, so the lambda can append to it without capturing; it is cleared because a static
    // keeps its contents between runs.
    static QStringList titles;
    titles.clear();
    Zyl::Dialogs().file = [](const Zyl::FileQuestion& question) {
        titles << question.title;
        // An empty name answers as a cancel would: nothing opened, nothing saved.
        return QString();
    };
    trigger(w, "OpenTitle");
    trigger(w, "SaveAsTitle");
    EXPECT_EQ(titles, QStringList({"Open *.zyl File", "Save *.zyl File"}));
    EXPECT_EQ(Module1::MeasurementWindows.count(), 1) << "a cancelled open adds no window";

    // Save writes a new measurement under its given name, no dialog.
    w->saved() = 0;
    // The window is marked changed (0); Save writes to FormFileName without a dialog, since the
    // name is set, and marks it saved (-1), so the title list stays at two.
    trigger(w, "SaveTitle");
    EXPECT_EQ(w->saved(), -1);
    EXPECT_TRUE(QFile::exists(w->FormFileName()));
    EXPECT_EQ(titles.size(), 2);

    // Exit closes the frame, which asks nothing of a saved window.
    trigger(w, "ExitTitle");
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(Module1::MeasurementWindows.count(), 0);
}

// --- the views on screen --------------------------------------------------------------

TEST_F(Menus, ANewWindowOpensAtItsDesignedSize)
{
    // The layout alone would size the sub-window to the menu bar.
    MainGraph* w = newMeasurement("size.zyl");
    // Once pending events are processed, the measurement widget has its designed size of 792 by
    // 463.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->size(), QSize(792, 463));
}

TEST_F(Menus, EveryTwoDimensionalViewIsDrawnAtTwoSizes)
{
    MainGraph* w = newMeasurement("screen.zyl");
    // View 5 is computed here because a new measurement leaves it empty, and its trigger would
    // otherwise open a panel and fail the modal check.
    w->RecalculateRT();
    const std::pair<int, const char*> views[] = {{1, "ImpulseBut"}, {2, "LinFreqResp"}, {3, "LogFreqRespBut"},
                                                 {4, "LowFreqBut"}, {5, "RT60But"},     {6, "ETCBut"},
                                                 {7, "SNBut"},      {10, "CSDButton"}};
    // The designed size and a larger one, so drawing is checked both at the first size and after a
    // resize.
    const QSize sizes[] = {QSize(792, 463), QSize(1200, 800)};
    for (const QSize& size : sizes) {
        w->subWindow()->showNormal();
        w->subWindow()->resize(size);
        QCoreApplication::processEvents();
        for (const auto& [code, control] : views) {
            SCOPED_TRACE(testing::Message() << code << " at " << size.width());
            trigger(w, control);
            ASSERT_TRUE(g_modals.empty());
            ZylTest::SaveGrab(w->grab(),
                              QStringLiteral("menus-view-%1-%2x%3.png").arg(code).arg(size.width()).arg(size.height()));
            // The first curve's colour is in the plot: the curves were drawn,
            // not only the frame and the legend. Where a later curve has the
            // same points it lies on top, and its colour is looked for.
            const QImage& buffer = w->canvas()->backBuffer();
            const std::span<const CurveRecord> shown = w->document().ShownCurves;
            const ViewRecord& record = w->document().ShownViewRecord;
            // Turns a level difference into buffer pixels from the record's YScale, scaled from
            // the profile's logical height to the buffer's height.
            const double pixelsPerLevel =
                std::fabs(record.YScale) * buffer.height() / Zyl::RenderProfile::Screen().logicalHeight;
            // top walks forward from curve 1 while the next curve would cover it; curve k is drawn
            // in table entry k + 2, so if curves 1 and 2 coincide, top ends at 2 and entry 4 is
            // counted.
            std::size_t top = 1;
            while (top + 1 < shown.size() && static_cast<int>(top) < shown[0].CurveCount &&
                   samePixels(shown[top], shown[top + 1], pixelsPerLevel))
                ++top;
            EXPECT_GT(CountColourInPlot(*w->canvas(), w->document().ShownViewRecord, Module1::ColourTable[top + 2]), 50)
                << "curve " << top;
            // Table entry 1 covering over a quarter of the buffer is taken as the background.
            EXPECT_GT(CountColour(buffer, Module1::ColourTable[1]), buffer.width() * buffer.height() / 4)
                << "mostly background";
        }
    }
    // The first curve hidden under a second one drawn on it: its colour is
    // left in the legend only, and the plot's count says so.
    {
        trigger(w, "LinFreqResp");
        std::span<CurveRecord> set = w->document().LinearCurves;
        ASSERT_GE(set.size(), 3u);
        // Curve 2 becomes a copy of curve 1 with its own slot and title, and the count drops to 2,
        // so curve 2 is drawn exactly over curve 1.
        set[2] = set[1];
        set[2].Slot = 2;
        set[2].Title = "hiding";
        set[0].CurveCount = 2;
        w->LoadGraphics();
        w->grab();
        // Entry 3 (curve 1) is nearly absent from the plot yet still in the buffer, while entry 4
        // (curve 2) fills the plot.
        EXPECT_LT(CountColourInPlot(*w->canvas(), w->document().ShownViewRecord, Module1::ColourTable[3]), 50);
        EXPECT_GT(CountColour(w->canvas()->backBuffer(), Module1::ColourTable[3]), 0) << "the legend's swatch";
        EXPECT_GT(CountColourInPlot(*w->canvas(), w->document().ShownViewRecord, Module1::ColourTable[4]), 50);
    }
    // An empty view still shows its frame and no curve.
    Module1::ClearCurveRecords(w->document().RTCurves, 2);
    // The emptied view's panel is recorded and dropped; the grab must then hold no pixel in the
    // first curve's colour.
    g_duringModal = nullptr;
    trigger(w, "RT60But");
    g_modals.clear();
    w->grab();
    EXPECT_EQ(CountColour(w->canvas()->backBuffer(), Module1::ColourTable[3]), 0);
    ZylTest::SaveGrab(w->grab(), "menus-view-5-empty.png");
}

// --- the frame: one menu bar, the Window menu, placement, dialogs -----------------

using ZylTest::EntryNamed;
using ZylTest::MenuTitled;

// Processes events after activating, so the frame's response to the change of active sub-window
// has run before anything is checked.
void Activate(ORV_32* frame, MainGraph* w)
{
    frame->mdiArea()->setActiveSubWindow(w->subWindow());
    QCoreApplication::processEvents();
}

// Marked saved, so the close asks nothing; the deferred deletion and remaining events are
// delivered, so the window is gone from MeasurementWindows when this returns.
void CloseNow(MainGraph* w)
{
    w->saved() = -1;
    w->subWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST_F(Menus, FrameBarShowsTheActiveWindowsMenusAndItsSaveSaves)
{
    // The frame's own bar with no measurement window, compared again at the end.
    const QList<QAction*> own = frame->menuBar()->actions();
    ASSERT_NE(MenuTitled(own, "&File"), nullptr);
    EXPECT_NE(EntryNamed(MenuTitled(own, "&File"), "Device Designer"), nullptr) << "the frame's own File menu";

    MainGraph* a = newMeasurement("first.zyl");
    MainGraph* b = newMeasurement("second.zyl");
    // a, b and a again, so switching back to an earlier window is checked too.
    for (MainGraph* w : {a, b, a}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        Activate(frame, w);
        // Compared by pointer: the frame's bar holds the same action objects as the active
        // window's bar.
        EXPECT_EQ(frame->menuBar()->actions(), w->menuBar()->actions());
        EXPECT_FALSE(w->menuBar()->isVisible()) << "no second bar inside the window";
        // Exactly one Ctrl+S reaches the bar: the active window's.
        QList<QAction*> saves;
        // Descends into every submenu, collecting each action whose shortcut is the standard Save
        // sequence.
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* x : m->actions()) {
                if (x->shortcut() == QKeySequence(QKeySequence::Save))
                    saves << x;
                if (x->menu())
                    walk(x->menu());
            }
        };
        for (QAction* top : frame->menuBar()->actions())
            walk(top->menu());
        EXPECT_EQ(saves, QList<QAction*>{w->saveAction()});
    }
    EXPECT_EQ(a->Picture1()->geometry().top(), 2) << "the plot starts at the window's top";

    // File > Save of the frame's bar saves the active window.
    Zyl::RecordingMessages messages;
    a->saved() = 0;
    QAction* save = EntryNamed(MenuTitled(frame->menuBar()->actions(), "&File"), "&Save");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isEnabled());
    save->trigger();
    EXPECT_TRUE(QFile::exists(a->FormFileName()));
    EXPECT_EQ(a->saved(), -1);
    // b's file is not written: Save acts on the active window only.
    EXPECT_FALSE(QFile::exists(b->FormFileName()));

    // A tool window taking the focus leaves the menus; closing every
    // window brings the frame's own back.
    frame->DevDesigner_Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->menuBar()->actions(), a->menuBar()->actions());
    CloseNow(a);
    CloseNow(b);
    EXPECT_EQ(frame->menuBar()->actions(), own);
}

TEST_F(Menus, FrameWindowMenuStepsTilesAndCascadesThreeWindows)
{
    frame->resize(1000, 700);
    QMenu* menu = MenuTitled(frame->menuBar()->actions(), "&Window");
    ASSERT_NE(menu, nullptr);
    auto entry = [&](const char* text) { return EntryNamed(menu, QString::fromLatin1(text)); };
    // The signal is emitted by hand, as showing the menu would, so the enabled states and the
    // window list refresh without opening a popup.
    emit menu->aboutToShow();
    for (const char* e : {"&Step Window", "&Tile Horizontal", "T&ile Vertical", "&Cascade"})
        EXPECT_FALSE(entry(e)->isEnabled()) << e << " with no window";

    MainGraph* w1 = newMeasurement("one.zyl");
    QCoreApplication::processEvents();
    // Grabs are saved only when ZYL_GRAB is set in the environment.
    if (std::getenv("ZYL_GRAB")) {
        ZylTest::SaveGrab(frame->grab(), "frame-one.png");
    }
    MainGraph* w2 = newMeasurement("two.zyl");
    MainGraph* w3 = newMeasurement("three.zyl");
    Activate(frame, w3);
    emit menu->aboutToShow();
    for (const char* e : {"&Step Window", "&Tile Horizontal", "T&ile Vertical", "&Cascade"})
        EXPECT_TRUE(entry(e)->isEnabled()) << e;
    // The live list: every window, the current one checked.
    const QString list[] = {"&1 " + w1->windowTitle(), "&2 " + w2->windowTitle(), "&3 " + w3->windowTitle()};
    for (const QString& text : list)
        ASSERT_NE(EntryNamed(menu, text), nullptr) << text.toStdString();
    EXPECT_TRUE(EntryNamed(menu, list[2])->isChecked());
    EXPECT_FALSE(EntryNamed(menu, list[0])->isChecked());
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions().size(), 4 + 1 + 3) << "a second showing replaces the list";
    // The measurement window's own Window menu lists them too.
    QMenu* own = MenuTitled(w3->menuBar()->actions(), "&Window");
    ASSERT_NE(own, nullptr);
    emit own->aboutToShow();
    EXPECT_NE(EntryNamed(own, list[1]), nullptr);
    // Triggering the first list entry activates w1; Step Window then moves to another window.
    EntryNamed(menu, list[0])->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), w1->subWindow());
    entry("&Step Window")->trigger();
    EXPECT_NE(frame->mdiArea()->activeSubWindow(), w1->subWindow());

    const QSize area = frame->mdiArea()->viewport()->size();
    const std::vector<MainGraph*> windows = {w1, w2, w3};
    auto rects = [&] {
        std::vector<QRect> r;
        for (MainGraph* w : windows)
            r.push_back(w->subWindow()->geometry());
        return r;
    };
    entry("&Tile Horizontal")->trigger(); // side by side
    std::vector<QRect> r = rects();
    // Equal columns of area.width() / 3 at full height: a 990-pixel viewport gives 330-pixel
    // columns at 0, 330 and 660.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].top(), 0);
        EXPECT_EQ(r[i].height(), area.height());
        EXPECT_EQ(r[i].width(), area.width() / 3);
        EXPECT_EQ(r[i].left(), i * (area.width() / 3));
    }
    if (std::getenv("ZYL_GRAB")) {
        ZylTest::SaveGrab(frame->grab(), "frame-three-tiled.png");
    }
    entry("T&ile Vertical")->trigger(); // one above another
    r = rects();
    // Rows start at multiples of height / 3 and span the full width.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].left(), 0);
        EXPECT_EQ(r[i].width(), area.width());
        EXPECT_EQ(r[i].top(), i * (area.height() / 3));
    }
    // Cascade: the active window last and in front, every title bar in view.
    MainGraph* active = qobject_cast<MainGraph*>(frame->mdiArea()->currentSubWindow()->widget());
    entry("&Cascade")->trigger();
    EXPECT_EQ(frame->mdiArea()->currentSubWindow(), active->subWindow());
    // Built in cascade order: the other windows in creation order, then the active one.
    std::vector<QRect> stack;
    for (MainGraph* w : windows)
        if (w != active)
            stack.push_back(w->subWindow()->geometry());
    stack.push_back(active->subWindow()->geometry());
    for (std::size_t i = 0; i < stack.size(); ++i) {
        // Window i sits i steps right and down from the origin, inside the area, and no later
        // window covers a point 2 pixels inside an earlier one's corner, so every title bar stays
        // in view.
        EXPECT_EQ(stack[i].topLeft(), QPoint(int(i) * Zyl::CascadeStep, int(i) * Zyl::CascadeStep));
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(stack[i]));
        for (std::size_t j = i + 1; j < stack.size(); ++j)
            EXPECT_FALSE(stack[j].contains(stack[i].topLeft() + QPoint(2, 2))) << i << " under " << j;
    }
    if (std::getenv("ZYL_GRAB")) {
        ZylTest::SaveGrab(frame->grab(), "frame-three-cascaded.png");
    }
}

TEST_F(Menus, NewWindowsCascadeFromTheFrontInsideTheFrame)
{
    frame->resize(1000, 700);
    QCoreApplication::processEvents();
    const QRect area(QPoint(0, 0), frame->mdiArea()->viewport()->size());
    std::vector<MainGraph*> windows;
    for (const char* name : {"a.zyl", "b.zyl", "c.zyl"})
        windows.push_back(newMeasurement(name));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const QRect r = windows[i]->subWindow()->geometry();
        EXPECT_TRUE(area.contains(r)) << i;
        if (i == 0)
            continue;
        const QRect before = windows[i - 1]->subWindow()->geometry();
        // Each new window starts one CascadeStep right and down from the one before.
        EXPECT_EQ(r.topLeft(), before.topLeft() + QPoint(Zyl::CascadeStep, Zyl::CascadeStep)) << i;
        EXPECT_FALSE(r.contains(before.topLeft())) << "the earlier window's title bar stays in view";
    }
    // Closing the last: the next cascades from the one now last, stepping
    // past the one the area brought in front (the first).
    CloseNow(windows[2]);
    MainGraph* d = newMeasurement("d.zyl");
    EXPECT_EQ(d->subWindow()->geometry().topLeft(),
              windows[1]->subWindow()->geometry().topLeft() + QPoint(Zyl::CascadeStep, Zyl::CascadeStep));
    // The oldest brought in front and Window > Cascade: the next window
    // goes on from it, the last of the cascade, onto no title bar.
    frame->mdiArea()->setActiveSubWindow(windows[0]->subWindow());
    frame->Arrange(0);
    const QPoint front = windows[0]->subWindow()->geometry().topLeft();
    MainGraph* e = newMeasurement("e.zyl");
    EXPECT_EQ(e->subWindow()->geometry().topLeft(), front + QPoint(Zyl::CascadeStep, Zyl::CascadeStep));
    // e lands on no existing window's corner.
    for (MainGraph* w : {windows[0], windows[1], d})
        EXPECT_NE(w->subWindow()->geometry().topLeft(), e->subWindow()->geometry().topLeft());
}

TEST(WindowPlacement, CascadeAndBesideGeometry)
{
    const QSize wanted(400, 300);
    // Cascade: start, step, shrink to the area, restart when too small.
    EXPECT_EQ(Zyl::CascadeGeometry(QSize(1000, 800), QRect(), wanted), QRect(0, 0, 400, 300));
    EXPECT_EQ(Zyl::CascadeGeometry(QSize(1000, 800), QRect(24, 24, 400, 300), wanted), QRect(48, 48, 400, 300));
    EXPECT_EQ(Zyl::CascadeGeometry(QSize(420, 800), QRect(24, 24, 400, 300), wanted), QRect(48, 48, 372, 300));
    // The next spot would be x 264, leaving 500 - 264 = 236, which is less than 60 % of 400 (240),
    // so the cascade goes back to the origin.
    EXPECT_EQ(Zyl::CascadeGeometry(QSize(500, 800), QRect(240, 24, 260, 300), wanted), QRect(0, 0, 400, 300))
        << "below 60 % of its width the cascade starts again";
    // An area smaller than the wanted size clips the window to the area's 300 by 200.
    EXPECT_EQ(Zyl::CascadeGeometry(QSize(300, 200), QRect(), wanted), QRect(0, 0, 300, 200));

    const QRect screen(0, 0, 1000, 800);
    const QSize dialog(200, 150);
    // A plot ending at x 400 puts the dialog 8 pixels right, at 408; one starting at 600 puts it
    // at 600 - 8 - 200 = 392; with 60 pixels right and 40 left, it goes to the right side pulled
    // in to 1000 - 200 = 800; y is held within 0 to 800 - 150 = 650.
    struct Case {
        const char* name;
        QRect plot;
        QPoint at;
    } cases[] = {
        {"right", QRect(100, 100, 300, 200), QPoint(408, 100)},
        {"left", QRect(600, 100, 300, 200), QPoint(392, 100)},
        {"neither: the roomier side, inside", QRect(40, 100, 900, 200), QPoint(800, 100)},
        {"low plot: kept on the screen", QRect(100, 700, 300, 200), QPoint(408, 650)},
        {"plot above the screen", QRect(100, -50, 300, 200), QPoint(408, 0)},
    };
    for (const Case& c : cases) {
        const QPoint at = Zyl::BesidePosition(c.plot, dialog, screen);
        EXPECT_EQ(at, c.at) << c.name;
        EXPECT_TRUE(screen.contains(QRect(at, dialog))) << c.name;
    }
}

TEST_F(Menus, ToolDialogsOpenBesideThePlotAndPropertiesShowWholeLines)
{
    MainGraph* w = newMeasurement("beside.zyl");
    // A small window at the top left leaves room on the screen's right.
    frame->resize(700, 560);
    w->subWindow()->setGeometry(0, 0, 360, 260);
    QCoreApplication::processEvents();
    // In global coordinates, so it compares directly with the dialogs' frame geometry.
    const QRect plot(w->Picture1()->mapToGlobal(QPoint(0, 0)), w->Picture1()->size());
    const QRect screen = w->Picture1()->screen()->availableGeometry();
    std::map<QString, QRect> seen;
    // Each dialog's frame geometry is recorded while it is shown, keyed by object name for the
    // checks below.
    g_duringModal = [&](QDialog* d) { seen[d->objectName()] = d->frameGeometry(); };
    for (const char* control : {"Colors", "SpkrMicDist", "Horizontal", "ImpulseTitle"}) {
        SCOPED_TRACE(control);
        if (std::string(control) == "ImpulseTitle")
            w->document().ImpulseCurves[0].CurveCount = 0; // an empty view opens its panel
        trigger(w, control);
    }
    for (const char* dialog : {"ColorForm", "MicSpeaker", "CoOrdinates", "ImpulseControl"}) {
        SCOPED_TRACE(dialog);
        ASSERT_TRUE(seen.count(dialog));
        EXPECT_FALSE(seen[dialog].intersects(plot)) << "beside, not over the plot";
        EXPECT_TRUE(screen.contains(seen[dialog].topLeft()));
    }

    // Properties: every line whole, from its first letter.
    g_duringModal = [&](QDialog* d) {
        auto* props = qobject_cast<PropertiesForm*>(d);
        ASSERT_NE(props, nullptr);
        QCoreApplication::processEvents();
        for (int k = 1; k <= 9; ++k) {
            QLineEdit* line = props->text(k);
            SCOPED_TRACE(line->text().toStdString());
            EXPECT_EQ(line->cursorPosition(), 0);
            EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text()) + 8);
        }
        if (std::getenv("ZYL_GRAB")) {
            ZylTest::SaveGrab(d->grab(), "properties.png");
        }
    };
    w->document().FormInfo[2] = "Created: 16/12/2026 13:45:00 in the listening room, second row, left seat";
    trigger(w, "Prop");
    g_duringModal = nullptr;
}

// --- help topics ---------------------------------------------------------------------

TEST(HelpTopics, EveryLinkLeadsToATopicAndTheWindowClosesItself)
{
    const QDir topics(QStringLiteral(":/help"));
    // Called once so the topics are registered before the resource folder is listed; its result is
    // not needed.
    Zyl::HelpWindow::TopicFor(10); // registers the topics
    const QStringList files = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("topic*.html")});
    ASSERT_GE(files.size(), 30);
    // Captures each href value, which must name a file that exists relative to :/help.
    const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    for (const QString& name : files) {
        QFile f(topics.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString html = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<h2>"))) << name.toStdString();
        for (auto m = href.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(1);
            EXPECT_TRUE(QFile::exists(topics.filePath(target)))
                << name.toStdString() << " links " << target.toStdString();
        }
    }

    Zyl::HelpWindow help(nullptr);
    help.showContext(10);
    ASSERT_NE(help.window(), nullptr);
    // A link is followed, Back returns, and the shown topic follows both.
    // (resolved against the topic shown, as the browser does for a click)
    help.browser()->setSource(help.browser()->source().resolved(QUrl(QStringLiteral("topic0730.html"))));
    EXPECT_EQ(help.shownTopic(), QStringLiteral(":/help/topic0730.html"));
    auto* back = help.window()->findChild<QPushButton*>(QStringLiteral("Back"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEnabled());
    back->click();
    // Back returns to the topic shown for context 10.
    EXPECT_EQ(help.shownTopic(), QStringLiteral(":/help/topic0010.html"));
    if (std::getenv("ZYL_GRAB")) {
        for (int context : {10, 730, 940}) {
            help.showContext(context);
            QCoreApplication::processEvents();
            ZylTest::SaveGrab(help.window()->grab(), QStringLiteral("help-%1.png").arg(context));
        }
    }
    // A QPointer, so a window deleted by Close reads as null; either deleted or hidden counts as
    // closed.
    QPointer<QWidget> window = help.window();
    auto* close = window->findChild<QPushButton*>(QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    close->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

} // namespace
