// The gating and control panels driven through their controls against a
// measurement window that records every setter, recalculation and redraw
// it receives. Messages are recorded, so nothing blocks; panels are shown
// non-modally.

#include "analysis/ui/CSDWindow.h"
#include "analysis/ui/ETC.h"
#include "analysis/ui/ImpulseControl.h"
#include "analysis/ui/LinearFrequencyControl.h"
#include "analysis/ui/LogFreqControl.h"
#include "analysis/ui/LowFrequencyControl.h"
#include "analysis/ui/PanelServices.h"
#include "analysis/ui/PhaseControl.h"
#include "analysis/ui/RT60Control.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/Messages.h"
#include "document/Module1State.h"

#include "support/QtTestApp.h"
#include "support/StubMeasurementWindow.h"
#include "support/Grab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

// Held only for the side effect of installing the test application under the name test_panels at
// static initialisation, so it exists before any test builds a panel widget; the variable itself
// is never read.
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_panels", ZylTest::AtExit::Delete);

// Writes a float with up to 7 significant digits, so a call record reads "SImpulseGateTime(1.3)"
// rather than the float's full binary expansion of 1.29999995; the expected strings in the tests
// depend on this.
QString Str(float v)
{
    return QString::number(static_cast<double>(v), 'g', 7);
}
// Integers print plainly, so a negative shift reads "AlignImpulse(-3)" and a type code reads
// "SImpulseGateType(2)".
QString Str(std::int32_t v)
{
    return QString::number(v);
}

// Each recorded setter appends "Name(value)" and then passes on to MeasurementDocumentWindow's own
// setter, so the document changes too and a test can check both the call order and the stored
// value afterwards.
#define RECORD(Name, Type)                                                                                             \
    void Name(Type v) override                                                                                         \
    {                                                                                                                  \
        calls.append(QStringLiteral(#Name "(") + Str(v) + QStringLiteral(")"));                                        \
        MeasurementDocumentWindow::Name(v);                                                                            \
    }
// Recalculations and redraws are only recorded, with nothing passed on, so a panel's Update stays
// cheap and its effect is visible only as a name in `calls`.
#define RECORD0(Name)                                                                                                  \
    void Name() override                                                                                               \
    {                                                                                                                  \
        calls.append(QStringLiteral(#Name));                                                                           \
    }

// A measurement window without widgets: its settings live in a real
// document, and every call a panel makes is written to `calls`.
class RecordingWindow : public QObject, public ZylTest::StubMeasurementWindow {
public:
    // Starts from Module1's default configuration, then pins the values the tests' expectations
    // are built on. Two channels, 48000 Hz with no down-sampling, 262144 samples, definition 50
    // ms, clarity 80 ms and reverberation mode 3 (the mode OptionRT60 writes).
    RecordingWindow()
    {
        Module1::SetDefaultConfiguration(doc.FormConfig);
        doc.FormConfig.TwoChannel = 1;
        doc.FormSampleFrequency = 48000;
        doc.FormDownSampleFactor = 1;
        // With a factor of 1 this is the full-range recording that the low-frequency cases call
        // long; the cases overwrite it and the factor when they need a shorter one.
        doc.MLSLength = 262144;
        doc.DefinitionTime = 50;
        doc.ClarityTime = 80;
        doc.RTControlMode = 3;
    }

    // The only store of settings: panels read it when shown, and the recorded setters write it
    // through the base class.
    MeasurementDocument doc;
    // Every setter, recalculation and redraw in the order received; tests clear it after showing
    // so only the action under test remains.
    QStringList calls;

    MeasurementDocument& document() override { return doc; }

    // Argument types follow the window interface: SCSDGateType takes a float, so a gate type of 1
    // still prints as "1" through Str(float).
    RECORD(SImpulseGateTime, float)
    RECORD(SImpulseGateType, std::int32_t)
    RECORD(SLinearGateTime, float)
    RECORD(SLinearGateType, std::int32_t)
    RECORD(SPhaseGateTime, float)
    RECORD(SPhaseGateType, std::int32_t)
    RECORD(SCSDGateType, float)
    RECORD(SCSDGateTime, float)
    RECORD(SCSDNumSlices, std::int32_t)
    RECORD(SCSDSliceSpacing, float)
    RECORD(SetETCFull, std::int32_t)
    RECORD(SetETCOne, std::int32_t)
    RECORD(SetETCTwo, std::int32_t)
    RECORD(SetETCThree, std::int32_t)
    RECORD(SetETCFour, std::int32_t)
    RECORD(SetETCFive, std::int32_t)
    RECORD(SLowFreqGateTime, float)
    RECORD(SLowFreqGateType, std::int32_t)
    RECORD(SLowFreqSliceSpacing, std::int32_t)
    RECORD(SLowFreqSliceNum, std::int32_t)
    RECORD(SRTStart, float)
    RECORD(SRTFinish, float)
    RECORD(SetRTControl, std::int32_t)
    RECORD(SetRTControlDefinition, std::int32_t)
    RECORD(SetRTControlClarity, std::int32_t)
    RECORD(SetOneHalf, std::int32_t)
    RECORD(SetOneThird, std::int32_t)
    RECORD(SetOneForth, std::int32_t)
    RECORD(SetOneSixth, std::int32_t)
    RECORD(SetOneEight, std::int32_t)
    RECORD(SetOneTenth, std::int32_t)
    RECORD(SetOneTwelfth, std::int32_t)
    RECORD(SLogGateTime, float)
    RECORD(SLogGateType, std::int32_t)
    RECORD(SetPsycGateTime, float)
    RECORD(SetPsycLFResolution, float)
    RECORD(SetShelfTime, std::int32_t)
    RECORD(SetShelfLevel, float)
    RECORD(SetPsycOnOff, std::int32_t)

    void AlignImpulse(std::int32_t n) override { calls.append(QStringLiteral("AlignImpulse(%1)").arg(n)); }
    // ReversePhase is recorded without running, so a phase reversal leaves the document as it was
    // and only its order relative to the recalculation is tested.
    RECORD0(ReversePhase)
    RECORD0(RecalculateImpulse)
    RECORD0(RecalculateLinearFrequency)
    RECORD0(RecalcLog)
    RECORD0(RecalculateLF)
    RECORD0(RecalculateRT)
    RECORD0(RecalculateETC)
    RECORD0(RecalculatePhase)
    RECORD0(RecalculateCSD)
    RECORD0(LoadGraphics)
    RECORD0(focusPicture1)
};

// With the services the graph-window interface does not carry.
class ServicedWindow : public RecordingWindow, public PanelServices {
public:
    // These three exist only when the window also offers PanelServices; the fixture's window does,
    // and the last test uses a RecordingWindow to see what a panel does without them.
    RECORD0(CreateReferenceCalibrationFile)
    RECORD0(CreateSmoothedCalibrationFile)
    RECORD0(ReSetRTLimitsAndTitles)
};

// Finds a named child widget and records a failure, naming it, when it is missing. EXPECT_NE is
// used because gtest's ASSERT macros can only return from void functions, so a missing child
// yields nullptr and the test goes on.
template <class T>
T* Child(QWidget* panel, const char* name)
{
    T* c = panel->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// A missing button has already failed through Child, and the click is then skipped instead of
// dereferencing null.
void Click(QWidget* panel, const char* name)
{
    if (auto* b = Child<QPushButton>(panel, name))
        b->click();
}

// Chooses the entry with `text` as the user would.
void Choose(QWidget* panel, const char* list, const QString& text)
{
    // ASSERT here returns from Choose only, not from the calling test, and leaves the combo box
    // unchanged when the list or text is missing.
    QComboBox* c = Child<QComboBox>(panel, list);
    ASSERT_NE(c, nullptr);
    // Looking the entry up by its text keeps the tests independent of the list's order, which
    // matters because the gate-type codes do not follow it.
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    // Setting the index emits the same change signal as a user's choice, so the panel reacts as it
    // would to the mouse.
    c->setCurrentIndex(i);
}

QStringList Entries(QWidget* panel, const char* list)
{
    // An absent list gives an empty result, after Child has recorded the failure.
    QStringList t;
    if (QComboBox* c = Child<QComboBox>(panel, list))
        for (int i = 0; i < c->count(); ++i)
            t.append(c->itemText(i));
    return t;
}

// Each test gets a fresh ServicedWindow as the active measurement window and a message recorder,
// so panels find a target and any warning box is captured instead of blocking.
class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Panels take their target from the active window when shown, so this has to happen before
        // any panel is opened.
        makeActive(window);
        // Panel titles are built from the file-name part of this caption, as in "NewTest_ 1.zyl -
        // Impulse Gating ".
        Module1::ActiveWindowCaption = QStringLiteral("/data/rooms/NewTest_ 1.zyl");
    }
    void TearDown() override
    {
        // Clears the global active window before the fixture's window is destroyed, so no later
        // code sees a dangling pointer.
        Module1::ActiveMeasurementWindow.clear();
        // Every test must hide or close its panels; a panel left visible is reported with its
        // class name.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << "left open: " << w->metaObject()->className();
    }
    // Registers the window under both of the two pointers that set takes.
    static void makeActive(RecordingWindow& w) { Module1::ActiveMeasurementWindow.set(&w, &w); }

    // Shows the panel for the active window and forgets what showing did.
    template <class P>
    void open(P& panel)
    {
        // Showing reads the document and may already write to it (the reverberation panel sets its
        // mode), and clearing afterwards keeps those calls out of the expected sequences.
        panel.show();
        window.calls.clear();
    }

    // Captures message boxes as text and title; tests clear it before the action whose warnings
    // they count.
    Zyl::RecordingMessages messages;
    // Serviced, so panels that create calibration files or reset reverberation limits find those
    // services on the window.
    ServicedWindow window;
};

// --- the pattern: target, reload, Close --------------------------------------------

struct PanelCase {
    // Used as the gtest trace label so a failure names the panel it came from.
    const char* name;
    // Builds a new panel each time; the caller owns it through a unique_ptr.
    std::function<GatingPanel*()> make;
    // Object name of the panel's Update button; the energy-time panel calls it Command1.
    const char* update;
    // True when Close redraws again, so LoadGraphics appears twice after Update and Close, once
    // from each; false gives one.
    bool closeRedraws;
};

// Each concrete panel, used by the shared target, vanished-window and picture tests.
const PanelCase AllPanels[] = {
    {"ImpulseControl", [] { return new ImpulseControl; }, "ImpulseUpdate", true},
    {"LinearFrequencyControl", [] { return new LinearFrequencyControl; }, "LinearUpdate", true},
    {"PhaseControl", [] { return new PhaseControl; }, "PhaseUpdate", true},
    {"CSDWindow", [] { return new CSDWindow; }, "CSDUpdate", false},
    {"ETC", [] { return new ETC; }, "Command1", true},
    {"LowFrequencyControl", [] { return new LowFrequencyControl; }, "LowFreqUpdate", false},
    {"RT60Control", [] { return new RT60Control; }, "UpdateRT60", true},
    {"LogFreqControl", [] { return new LogFreqControl; }, "LogFreqUpdate", true},
};

// A panel keeps the window that was active when it was shown, even after another window becomes
// active, and only a new showing moves it to the active one.
TEST_F(Panels, EachPanelActsOnTheWindowItWasOpenedForUntilShownAgain)
{
    for (const PanelCase& c : AllPanels) {
        SCOPED_TRACE(c.name);
        // A new panel each round, so no target carries over from the previous case.
        std::unique_ptr<GatingPanel> panel(c.make());
        // Created inside the loop, so it is destroyed at the end of each case, after the panel has
        // already closed.
        ServicedWindow other;
        window.calls.clear();
        panel->show();
        // The cast makes both sides the same pointer type for comparison, since target() is
        // compared against the graph-window base.
        EXPECT_EQ(panel->target(), static_cast<MeasurementGraphWindow*>(&window));

        // A measurement completing meanwhile becomes active; the open
        // panel still writes to its own window.
        makeActive(other);
        Click(panel.get(), c.update);
        // The update must land on the window the panel was shown for; the newly active window must
        // have received nothing at all.
        EXPECT_TRUE(window.calls.contains(QStringLiteral("LoadGraphics")));
        EXPECT_TRUE(other.calls.isEmpty()) << other.calls.join(QLatin1Char(' ')).toStdString();

        Click(panel.get(), "Close");
        EXPECT_FALSE(panel->isVisible());
        // Close ends with focusPicture1, after any redraw, which returns focus to the
        // measurement's picture.
        EXPECT_EQ(window.calls.endsWith(QStringLiteral("focusPicture1")), true);
        EXPECT_EQ(window.calls.count(QStringLiteral("LoadGraphics")), c.closeRedraws ? 2 : 1)
            << window.calls.join(QLatin1Char(' ')).toStdString();

        // The next showing takes the window that is active then.
        panel->show();
        // `other` is active now, so this showing retargets to it; closing and making `window`
        // active again restores the fixture's state for the next case.
        EXPECT_EQ(panel->target(), static_cast<MeasurementGraphWindow*>(&other));
        Click(panel.get(), "Close");
        makeActive(window);
    }
}

// Destroying the target window must hide its panel and clear its target, and the panel's buttons
// must then do nothing.
TEST_F(Panels, APanelWhoseWindowWentAwayDoesNothingAndHides)
{
    for (const PanelCase& c : AllPanels) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GatingPanel> panel(c.make());
        auto doomed = std::make_unique<ServicedWindow>();
        makeActive(*doomed);
        panel->show();
        // The panel is expected to notice the destruction at once, without processing events.
        doomed.reset();
        EXPECT_FALSE(panel->isVisible());
        // Forced visible again to show that Update and Close still do nothing once the target is
        // gone.
        panel->setVisible(true); // the user somehow still reaches a button
        Click(panel.get(), c.update);
        Click(panel.get(), "Close");
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->target(), nullptr);
        panel->hide();
        // Restores the fixture's window as active, since the previous active one has just been
        // destroyed.
        makeActive(window);
    }
    // Opened with no measurement window active at all: it hides itself.
    Module1::ActiveMeasurementWindow.clear();
    ImpulseControl panel;
    panel.show();
    QApplication::processEvents();
    EXPECT_FALSE(panel.isVisible());
}

// Edits are kept until the panel is shown again, and a new showing reloads everything from the
// document.
TEST_F(Panels, EditsSurviveRepaintsAndAreReloadedOnTheNextShowing)
{
    ImpulseControl impulse;
    open(impulse);
    // Slider1 is the impulse shift in samples, and its text box mirrors it.
    Child<QSlider>(&impulse, "Slider1")->setValue(5);
    // The gate slider counts tenths of a millisecond: position 37 shows " 3.7", and the document's
    // 10 ms loads as position 100.
    Child<QSlider>(&impulse, "ImpulseGateSlider")->setValue(37);
    impulse.repaint();
    impulse.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(Child<QSlider>(&impulse, "Slider1")->value(), 5);
    EXPECT_EQ(Child<QLineEdit>(&impulse, "Samples")->text(), QStringLiteral("5"));
    EXPECT_EQ(Child<QLineEdit>(&impulse, "ImpulseGateText")->text(), QStringLiteral(" 3.7"));

    impulse.hide();
    impulse.show();
    // Showing again resets the shift to 0 and the gate to the document's 10 ms, since Update was
    // never pressed.
    EXPECT_EQ(Child<QSlider>(&impulse, "Slider1")->value(), 0);
    EXPECT_EQ(impulse.shift(), 0);
    EXPECT_EQ(Child<QSlider>(&impulse, "ImpulseGateSlider")->value(), 100);
    impulse.hide();

    // The option chosen in the reverberation panel is not undone by a
    // repaint (which would force RT/60 back).
    RT60Control rt;
    open(rt);
    // Clicking an option writes the mode at once: clarity is mode 1, and a repaint must not put
    // back the RT/60 selection that showing makes.
    Child<QRadioButton>(&rt, "OptionClarity")->click();
    rt.repaint();
    QApplication::processEvents();
    EXPECT_TRUE(Child<QRadioButton>(&rt, "OptionClarity")->isChecked());
    EXPECT_EQ(window.doc.RTControlMode, 1);
    rt.hide();
}

// --- impulse ------------------------------------------------------------------------

TEST_F(Panels, ImpulseShowsTheWindowsGateAndMapsTheListByText)
{
    ImpulseControl panel;
    open(panel);
    // The title is the caption's file name, then " - Impulse Gating ", trailing space included.
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("NewTest_ 1.zyl - Impulse Gating "));
    // The leading space in " 10" is part of the panel's number format; the same format appears in
    // " 3.7" and " 1.25".
    EXPECT_EQ(Child<QLineEdit>(&panel, "ImpulseGateText")->text(), QStringLiteral(" 10"));
    EXPECT_EQ(Child<QSlider>(&panel, "ImpulseGateSlider")->value(), 100);
    EXPECT_EQ(Child<QComboBox>(&panel, "ImpulseGateCombo")->currentText(), QStringLiteral("Blackman-Harris"));
    EXPECT_EQ(Entries(&panel, "ImpulseGateCombo"),
              (QStringList{"Hanning", "Hamming", "Bartlett", "Blackman", "Blackman-Harris", "Rectangular"}));

    // The codes do not follow the list order: Hanning, the first entry, is 2 and Hamming is 1. The
    // panel must map by text, not by index.
    const std::pair<const char*, std::int32_t> codes[] = {{"Hanning", 2},  {"Hamming", 1},         {"Bartlett", 3},
                                                          {"Blackman", 4}, {"Blackman-Harris", 5}, {"Rectangular", 6}};
    for (const auto& [text, code] : codes) {
        Choose(&panel, "ImpulseGateCombo", QString::fromLatin1(text));
        EXPECT_EQ(panel.gateType(), code) << text;
    }
    // Choosing a gate type only changes the panel; nothing reaches the window until Update.
    EXPECT_TRUE(window.calls.isEmpty()) << "choosing writes nothing";

    // Off the slider's grid: 1.25 ms shows as it is, at position 12.
    window.doc.FormConfig.ImpulseGateTime = 1.25f;
    // A type with no entry leaves the combo box with no selection (index -1) instead of falling
    // back to some entry.
    window.doc.FormConfig.ImpulseGateType = 9; // no entry
    panel.hide();
    panel.show();
    EXPECT_EQ(Child<QLineEdit>(&panel, "ImpulseGateText")->text(), QStringLiteral(" 1.25"));
    EXPECT_EQ(Child<QSlider>(&panel, "ImpulseGateSlider")->value(), 12);
    EXPECT_EQ(Child<QComboBox>(&panel, "ImpulseGateCombo")->currentIndex(), -1);
    // Moving the slider replaces the off-grid value with the position's own: 13 tenths gives 1.3
    // ms.
    Child<QSlider>(&panel, "ImpulseGateSlider")->setValue(13);
    EXPECT_FLOAT_EQ(panel.gateTime(), 1.3f);
    panel.hide();
}

// Update writes the gate time and type, applies the shift, recalculates and redraws in that order,
// then zeroes the shift so a second Update aligns by 0.
TEST_F(Panels, ImpulseUpdateAppliesTheShiftOnceAndRevPhaseRedraws)
{
    ImpulseControl panel;
    open(panel);
    // Position 13 is 1.3 ms, and Hanning is code 2, as the first call record expects.
    Child<QSlider>(&panel, "ImpulseGateSlider")->setValue(13);
    Choose(&panel, "ImpulseGateCombo", QStringLiteral("Hanning"));
    Child<QSlider>(&panel, "Slider1")->setValue(-3);
    EXPECT_EQ(Child<QLineEdit>(&panel, "Samples")->text(), QStringLiteral("-3"));

    Click(&panel, "ImpulseUpdate");
    // The setters come before AlignImpulse and the recalculation, so the impulse is recalculated
    // with the new gate after the shift.
    EXPECT_EQ(window.calls, (QStringList{"SImpulseGateTime(1.3)", "SImpulseGateType(2)", "AlignImpulse(-3)",
                                         "RecalculateImpulse", "LoadGraphics"}));
    EXPECT_FLOAT_EQ(window.doc.FormConfig.ImpulseGateTime, 1.3f);
    EXPECT_EQ(window.doc.FormConfig.ImpulseGateType, 2);
    // After Update both the slider and its text read 0, and the panel's own shift is 0 as well.
    EXPECT_EQ(Child<QSlider>(&panel, "Slider1")->value(), 0);
    EXPECT_EQ(Child<QLineEdit>(&panel, "Samples")->text(), QStringLiteral("0"));
    EXPECT_EQ(panel.shift(), 0);

    window.calls.clear();
    Click(&panel, "ImpulseUpdate");
    EXPECT_TRUE(window.calls.contains(QStringLiteral("AlignImpulse(0)"))) << "the shift is not applied twice";

    window.calls.clear();
    // Unlike the phase panel's, reversal here recalculates the impulse and also redraws.
    Click(&panel, "RevPhase");
    EXPECT_EQ(window.calls, (QStringList{"ReversePhase", "RecalculateImpulse", "LoadGraphics"}));
    panel.hide();
}

// --- linear ---------------------------------------------------------------------------

TEST_F(Panels, LinearUpdateThenMakesTheTickedCalibrationFilesReferenceFirst)
{
    // Update writes gate time and type, recalculates and redraws; ticked calibration boxes then
    // create their files, reference before smoothed, and are unticked.
    LinearFrequencyControl panel;
    open(panel);
    // The linear slider also counts tenths of a millisecond: position 50 is " 5" and position 2 is
    // 0.2 ms.
    EXPECT_EQ(Child<QSlider>(&panel, "LinearFreqSlider")->value(), 50);
    EXPECT_EQ(Child<QLineEdit>(&panel, "LinearText")->text(), QStringLiteral(" 5"));

    Child<QSlider>(&panel, "LinearFreqSlider")->setValue(2);
    Click(&panel, "LinearUpdate");
    // The type 5 written here is untouched from the configuration, which the combo box showed as
    // loaded.
    EXPECT_EQ(window.calls, (QStringList{"SLinearGateTime(0.2)", "SLinearGateType(5)", "RecalculateLinearFrequency",
                                         "LoadGraphics"}));

    window.calls.clear();
    Child<QCheckBox>(&panel, "CreateRefCheck")->setChecked(true);
    Child<QCheckBox>(&panel, "CreateCalCheck")->setChecked(true);
    Click(&panel, "LinearUpdate");
    // mid(2) skips the two gate setters already checked above, leaving the recalculation, redraw
    // and both file creations in order.
    EXPECT_EQ(window.calls.mid(2), (QStringList{"RecalculateLinearFrequency", "LoadGraphics",
                                                "CreateReferenceCalibrationFile", "CreateSmoothedCalibrationFile"}));
    EXPECT_FALSE(Child<QCheckBox>(&panel, "CreateRefCheck")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&panel, "CreateCalCheck")->isChecked());

    // A ticked box does not survive a new showing.
    Child<QCheckBox>(&panel, "CreateCalCheck")->setChecked(true);
    panel.hide();
    panel.show();
    EXPECT_FALSE(Child<QCheckBox>(&panel, "CreateCalCheck")->isChecked());
    panel.hide();
}

// --- phase ----------------------------------------------------------------------------

TEST_F(Panels, PhaseSliderRangeFollowsTheWindowAndRevPhaseDoesNotRedraw)
{
    // The phase slider's maximum depends on the down-sampling factor: 20 at factor 1 and 100 at
    // factor 64, in whole milliseconds per step.
    PhaseControl panel;
    // 50 ms is beyond the maximum at factor 1, so the slider sits at 20 while the panel's gate
    // stays 50 until the slider is moved.
    window.doc.FormConfig.PhaseGateTime = 50.0f;
    open(panel);
    QSlider* slider = Child<QSlider>(&panel, "PhaseSlider");
    EXPECT_EQ(slider->maximum(), 20);
    EXPECT_EQ(slider->value(), 20);
    EXPECT_FLOAT_EQ(panel.gateTime(), 50.0f) << "the clamped position does not change the gate";
    panel.hide();

    // At factor 64 the maximum is 100, and 50 ms fits at position 50.
    window.doc.FormDownSampleFactor = 64;
    open(panel);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 50);
    // Position 7 is 7 ms, and Rectangular is code 6, as in the impulse list.
    slider->setValue(7);
    Choose(&panel, "PhaseCombo", QStringLiteral("Rectangular"));
    Click(&panel, "PhaseUpdate");
    EXPECT_EQ(window.calls,
              (QStringList{"SPhaseGateTime(7)", "SPhaseGateType(6)", "RecalculatePhase", "LoadGraphics"}));

    window.calls.clear();
    Click(&panel, "RevPhase");
    // Reversal in the phase panel recalculates but does not redraw, unlike the impulse panel.
    EXPECT_EQ(window.calls, (QStringList{"ReversePhase", "RecalculatePhase"}));
    panel.hide();
}

// --- cumulative decay ----------------------------------------------------------------

TEST_F(Panels, DecayWritesTypeFirstAndKeepsAValueNoEntryOffers)
{
    // Update writes the decay's type first, then gate, slice count and spacing. A stored slice
    // count with no list entry is kept and written as it is.
    CSDWindow panel;
    open(panel);
    // The decay slider is in tenths of a millisecond as well: 30 is 3 ms, and 200 is written as
    // 20.
    EXPECT_EQ(Child<QSlider>(&panel, "CSDSlider")->value(), 30);
    EXPECT_EQ(Child<QComboBox>(&panel, "CSDSliceNum")->currentText(), QStringLiteral("6"));
    EXPECT_EQ(Child<QComboBox>(&panel, "CSDSliceSpacing")->currentText(), QStringLiteral("1 ms"));
    panel.hide();

    // Eight slices is not in the list, so the combo box shows nothing selected, yet Update still
    // writes 8 from the document's value.
    window.doc.FormConfig.CSDNumSlices = 8;
    open(panel);
    EXPECT_EQ(Child<QComboBox>(&panel, "CSDSliceNum")->currentIndex(), -1);
    Choose(&panel, "CSDSliceSpacing", QStringLiteral("0.25 ms"));
    Choose(&panel, "CSDGateType", QStringLiteral("Hamming"));
    Child<QSlider>(&panel, "CSDSlider")->setValue(200);
    Click(&panel, "CSDUpdate");
    EXPECT_EQ(window.calls, (QStringList{"SCSDGateType(1)", "SCSDGateTime(20)", "SCSDNumSlices(8)",
                                         "SCSDSliceSpacing(0.25)", "RecalculateCSD", "LoadGraphics"}));

    window.calls.clear();
    // Once a listed count is chosen it replaces the kept value.
    Choose(&panel, "CSDSliceNum", QStringLiteral("2"));
    Click(&panel, "CSDUpdate");
    EXPECT_TRUE(window.calls.contains(QStringLiteral("SCSDNumSlices(2)")));
    panel.hide();
}

// --- energy-time ---------------------------------------------------------------------

TEST_F(Panels, EnergyTimeWritesTheSixFlagsInOrder)
{
    // The energy-time panel writes the full-range flag and then flags one to five, each as 0 or 1,
    // before one recalculation and redraw.
    ETC panel;
    open(panel);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("NewTest_ 1.zyl -Envelope Curves"));
    for (const char* box : {"FullRangeETC", "ETCTwo", "ETCThree", "ETCFour", "ETCFive"})
        Child<QCheckBox>(&panel, box)->setChecked(false);
    Child<QCheckBox>(&panel, "ETCOne")->setChecked(true);
    Click(&panel, "Command1");
    EXPECT_EQ(window.calls, (QStringList{"SetETCFull(0)", "SetETCOne(1)", "SetETCTwo(0)", "SetETCThree(0)",
                                         "SetETCFour(0)", "SetETCFive(0)", "RecalculateETC", "LoadGraphics"}));

    // Showing again reads the flags back: ETCFive from this change, ETCOne and FullRangeETC as the
    // last Update stored them through the recorded setters.
    window.doc.FormConfig.ETCFive = 1;
    panel.hide();
    panel.show();
    EXPECT_TRUE(Child<QCheckBox>(&panel, "ETCFive")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&panel, "ETCOne")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&panel, "FullRangeETC")->isChecked());
    panel.hide();
}

// --- low frequency ---------------------------------------------------------------------

TEST_F(Panels, LowFrequencyGateIsBoundByTheRecordingAndTheSlices)
{
    // Each case sets the recording length, down-sampling factor, slice count and spacing and
    // stored gate. It gives whether the long-recording entries ("8" slices, "160 ms") are offered,
    // the slider maximum (10 ms per step), and the gate the panel shows.
    struct Case {
        const char* name;
        std::int32_t length, factor, slices, spacing;
        float gate;
        bool longRecording;
        int maximum;
        float gateShown;
    } cases[] = {
        {"full range, 1 slice", 262144, 1, 1, 10, 200.0f, true, 150, 200.0f},
        {"full range, 8 x 160 leaves 2926", 262144, 1, 8, 160, 1500.0f, true, 150, 1500.0f},
        {"low frequency long", 4096, 64, 1, 10, 100.0f, true, 150, 100.0f},
        {"low frequency short, 6 x 80 leaves 574", 1024, 64, 6, 80, 1000.0f, false, 57, 570.0f},
        {"slices beyond the recording", 1024, 64, 6, 800, 300.0f, false, 150, 300.0f},
        {"4 ms left", 1024, 64, 2, 970, 300.0f, false, 1, 10.0f},
        // A count no panel sets, from a file: the span of the slices
        // computed (none) bounds the gate.
        {"a slice count of -2^31", 1024, 64, std::numeric_limits<std::int32_t>::min(), 80, 300.0f, false, 105, 300.0f},
    };
    // One panel reused for every case: each showing must reload its lists, maximum and gate from
    // the document instead of keeping the previous case's.
    LowFrequencyControl panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.doc.MLSLength = c.length;
        window.doc.FormDownSampleFactor = c.factor;
        window.doc.FormConfig.LowFreqSliceNum = c.slices;
        window.doc.FormConfig.LowFreqSliceSpacing = static_cast<float>(c.spacing);
        window.doc.FormConfig.LowFreqGateTime = c.gate;
        // open clears the calls, and showing with a gate beyond the maximum is not expected to
        // write anything back to the window.
        open(panel);
        EXPECT_EQ(Entries(&panel, "LowFreqSliceNum").contains(QStringLiteral("8")), c.longRecording);
        EXPECT_EQ(Entries(&panel, "LowFreqSliceSpacing").contains(QStringLiteral("160 ms")), c.longRecording);
        EXPECT_EQ(Child<QSlider>(&panel, "LowFreqSlider")->maximum(), c.maximum);
        EXPECT_FLOAT_EQ(panel.gateTime(), c.gateShown);
        // The text uses the panels' number format, so it is compared with PanelNumberText rather
        // than a literal.
        EXPECT_EQ(Child<QLineEdit>(&panel, "LowFreqText")->text(), PanelNumberText(c.gateShown));
        panel.hide();
    }

    // Fewer slices raise the maximum again but leave the cut gate.
    window.doc.MLSLength = 1024;
    window.doc.FormDownSampleFactor = 64;
    window.doc.FormConfig.LowFreqSliceNum = 6;
    window.doc.FormConfig.LowFreqSliceSpacing = 80.0f;
    window.doc.FormConfig.LowFreqGateTime = 1000.0f;
    open(panel);
    // The usable length is 974 ms; six slices 80 ms apart span 5 × 80 = 400 ms, leaving 574 and
    // position 57. One slice spans nothing, giving 974 and position 97.
    EXPECT_DOUBLE_EQ(panel.usableLength(), 974.0);
    Choose(&panel, "LowFreqSliceNum", QStringLiteral("1"));
    EXPECT_EQ(Child<QSlider>(&panel, "LowFreqSlider")->maximum(), 97);
    // The gate stays at the 570 ms it was cut to, though 974 would now allow more, and choosing
    // writes nothing to the window.
    EXPECT_FLOAT_EQ(panel.gateTime(), 570.0f);
    EXPECT_TRUE(window.calls.isEmpty());

    // Position 30 is 300 ms, as the first call record expects; the spacing is written as a whole
    // number of milliseconds, and Blackman is code 4.
    Child<QSlider>(&panel, "LowFreqSlider")->setValue(30);
    Choose(&panel, "LowFreqSliceSpacing", QStringLiteral("40 ms"));
    Choose(&panel, "LowFreqCombo", QStringLiteral("Blackman"));
    Click(&panel, "LowFreqUpdate");
    EXPECT_EQ(window.calls, (QStringList{"SLowFreqGateTime(300)", "SLowFreqGateType(4)", "SLowFreqSliceSpacing(40)",
                                         "SLowFreqSliceNum(1)", "RecalculateLF", "LoadGraphics"}));
    panel.hide();
}

// --- reverberation -----------------------------------------------------------------------

TEST_F(Panels, ReverberationShowingSelectsRT60AndSetsTheModeAtOnce)
{
    // The document holds clarity mode 1, yet showing selects RT/60 and writes mode 3 straight
    // away; show is called directly so that write is still in `calls`.
    window.doc.RTControlMode = 1;
    window.doc.FormConfig.RTStart = 10;
    window.doc.FormConfig.RTFinish = 300;
    window.doc.DefinitionTime = 35;
    RT60Control panel;
    panel.show();
    EXPECT_EQ(window.calls, QStringList{"SetRTControl(3)"});
    EXPECT_TRUE(Child<QRadioButton>(&panel, "OptionRT60")->isChecked());
    // The definition and clarity boxes show the document's whole milliseconds without the leading
    // space the slider texts carry.
    EXPECT_EQ(Child<QLineEdit>(&panel, "DefinitionText")->text(), QStringLiteral("35"));
    EXPECT_EQ(Child<QLineEdit>(&panel, "ClarityText")->text(), QStringLiteral("80"));
    EXPECT_EQ(Child<QSlider>(&panel, "StartSlider")->value(), 10);
    EXPECT_EQ(Child<QLineEdit>(&panel, "FinishText")->text(), QStringLiteral(" 300"));
    Click(&panel, "Close");
    // Close keeps the mode that showing wrote, since the mode setter is not undone.
    EXPECT_EQ(window.doc.RTControlMode, 3) << "the mode stays without Update";
}

// Each option writes its mode when clicked. Update then writes only the values that mode uses,
// followed by the recalculation, redraw and the reset of the reverberation limits and titles.
TEST_F(Panels, ReverberationFiveModesWriteTheirModeAndOnlyWhatTheyUse)
{
    struct Case {
        const char* option;
        std::int32_t mode;
        QStringList writes;
    } cases[] = {
        {"OptionDefinition", 2, {"SetRTControlDefinition(45)"}}, {"OptionClarity", 1, {"SetRTControlClarity(80)"}},
        {"OptionRT20", 5, {"SRTStart(10)", "SRTFinish(200)"}},   {"OptionRT30", 4, {"SRTStart(10)", "SRTFinish(200)"}},
        {"OptionRT60", 3, {"SRTStart(10)", "SRTFinish(200)"}},
    };
    window.doc.FormConfig.RTStart = 10;
    window.doc.FormConfig.RTFinish = 200;
    RT60Control panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        open(panel);
        // Set before choosing the option, so the definition case writes 45 while the others must
        // ignore it.
        Child<QLineEdit>(&panel, "DefinitionText")->setText(QStringLiteral("45"));
        // OptionRT60 is already selected by the showing, so it is set rather than clicked; the
        // mode stays 3 from the showing.
        if (c.mode != 3)
            Child<QRadioButton>(&panel, c.option)->click();
        else
            Child<QRadioButton>(&panel, "OptionRT60")->setChecked(true);
        EXPECT_EQ(window.doc.RTControlMode, c.mode);
        window.calls.clear();
        Click(&panel, "UpdateRT60");
        // The three RT modes share start and finish; only definition and clarity write their own
        // single time.
        EXPECT_EQ(window.calls, (c.writes + QStringList{"RecalculateRT", "LoadGraphics", "ReSetRTLimitsAndTitles"}));
        panel.hide();
    }
}

// A definition or clarity time that is not a number, or falls outside range once rounded to whole
// milliseconds, gives one warning and changes nothing in the document. The panel still redraws and
// resets the limits and titles.
TEST_F(Panels, ReverberationRefusesTimesTheAnalysesCannotUse)
{
    struct Case {
        const char* option;
        const char* box;
        const char* text;
        QString message;
    } refused[] = {
        {"OptionDefinition", "DefinitionText", "abc", RT60Control::DefinitionMessage},
        {"OptionDefinition", "DefinitionText", "", RT60Control::DefinitionMessage},
        {"OptionDefinition", "DefinitionText", "150", RT60Control::DefinitionMessage},
        {"OptionDefinition", "DefinitionText", "0.3", RT60Control::DefinitionMessage},
        {"OptionDefinition", "DefinitionText", "0", RT60Control::DefinitionMessage},
        {"OptionDefinition", "DefinitionText", "100.6", RT60Control::DefinitionMessage},
        {"OptionClarity", "ClarityText", "-5", RT60Control::ClarityMessage},
        {"OptionClarity", "ClarityText", "1,5", RT60Control::ClarityMessage},
    };
    RT60Control panel;
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.box) + " '" + c.text + "'");
        open(panel);
        Child<QRadioButton>(&panel, c.option)->click();
        Child<QLineEdit>(&panel, c.box)->setText(QString::fromLatin1(c.text));
        messages.clear();
        window.calls.clear();
        // The whole configuration is copied so the test can show that a refusal writes none of its
        // fields.
        const MeasurementConfig before = window.doc.FormConfig;
        Click(&panel, "UpdateRT60");
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, c.message);
        EXPECT_EQ(messages.shown()[0].title, Zyl::WarningTitle);
        // Even when refused, the panel redraws and resets the limits and titles; only the setters
        // and the recalculation are skipped.
        EXPECT_EQ(window.calls, (QStringList{"LoadGraphics", "ReSetRTLimitsAndTitles"}));
        EXPECT_EQ(window.doc.DefinitionTime, 50);
        EXPECT_EQ(window.doc.ClarityTime, 80);
        EXPECT_TRUE(window.doc.FormConfig == before);
        panel.hide();
    }

    // The edges that round into range are taken as whole milliseconds.
    const std::pair<const char*, std::int32_t> accepted[] = {{"100.4", 100}, {"0.6", 1}, {" 12.5 ", 12}, {"+7", 7}};
    for (const auto& [text, ms] : accepted) {
        open(panel);
        Child<QRadioButton>(&panel, "OptionDefinition")->click();
        Child<QLineEdit>(&panel, "DefinitionText")->setText(QString::fromLatin1(text));
        messages.clear();
        Click(&panel, "UpdateRT60");
        EXPECT_TRUE(messages.shown().empty()) << text;
        EXPECT_EQ(window.doc.DefinitionTime, ms) << text;
        panel.hide();
    }
}

// The finish is kept above the start: an inverted interval loaded from the document is refused on
// Update, and any slider move puts the finish back above the start.
TEST_F(Panels, ReverberationStartStaysBeforeFinish)
{
    window.doc.FormConfig.RTStart = 100;
    window.doc.FormConfig.RTFinish = 60;
    RT60Control panel;
    open(panel);

    // As loaded, the interval is inverted: Update refuses it.
    Click(&panel, "UpdateRT60");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, RT60Control::StartFinishMessage);
    EXPECT_EQ(window.calls, (QStringList{"LoadGraphics", "ReSetRTLimitsAndTitles"}));
    EXPECT_EQ(window.doc.FormConfig.RTStart, 100);

    // Any slider move restores the order.
    Child<QSlider>(&panel, "StartSlider")->setValue(90);
    EXPECT_EQ(panel.finishTime(), 110);
    EXPECT_EQ(Child<QSlider>(&panel, "FinishSlider")->value(), 110);
    EXPECT_EQ(Child<QLineEdit>(&panel, "FinishText")->text(), QStringLiteral(" 110"));
    Child<QSlider>(&panel, "StartSlider")->setValue(100);
    EXPECT_EQ(panel.finishTime(), 110) << "an order already right is kept";
    // A finish dragged to 50 under a start of 100 becomes 120, again 20 above, and the slider
    // follows.
    Child<QSlider>(&panel, "FinishSlider")->setValue(50);
    EXPECT_EQ(panel.finishTime(), 120);
    EXPECT_EQ(Child<QSlider>(&panel, "FinishSlider")->value(), 120);

    window.calls.clear();
    Click(&panel, "UpdateRT60");
    // With the order restored, Update writes start and finish before the recalculation.
    EXPECT_EQ(window.calls.mid(0, 3), (QStringList{"SRTStart(100)", "SRTFinish(120)", "RecalculateRT"}));
    panel.hide();

    // A start from a file at the top of 32 bits: the finish that follows it
    // stops there rather than wrapping.
    window.doc.FormConfig.RTStart = std::numeric_limits<std::int32_t>::max();
    window.doc.FormConfig.RTFinish = 200;
    open(panel);
    Child<QSlider>(&panel, "FinishSlider")->setValue(300);
    EXPECT_EQ(panel.finishTime(), std::numeric_limits<std::int32_t>::max());
    panel.hide();
}

// --- fractional octave ---------------------------------------------------------------------

class LogPanel : public Panels {
protected:
    // Fixes every fractional-octave and psycho-acoustic setting after the base setup, so the
    // expected call strings do not depend on Module1's defaults.
    void SetUp() override
    {
        Panels::SetUp();
        auto& c = window.doc.FormConfig;
        c.LogGateTime = 20;
        // Type 2 is Hanning, going by the impulse panel's codes.
        c.LogGateType = 2;
        c.OneHalf = 0;
        c.OneThird = 1;
        c.OneForth = 0;
        c.OneSixth = 1;
        c.OneEight = 0;
        c.OneTenth = 0;
        c.OneTwelfth = 1;
        // The psycho-acoustic switch starts off, with three fractions ticked for it to clear when
        // it is turned on.
        c.PsycOnOff = 0;
        c.PsycLFResolution = 0.5f;
        c.PsycGateTime = 5.0f;
        c.ShelfLevel = -3.0f;
        c.ShelfTime = 10;
        // An ordinary, non-averaged window; one test sets it to 1 to see the averaged layout.
        c.FileAverage = 0;
    }
    QLineEdit* text(const char* name) { return Child<QLineEdit>(&panel, name); }
    QCheckBox* box(const char* name) { return Child<QCheckBox>(&panel, name); }

    LogFreqControl panel;
    // The object names of the seven fraction boxes, in the case the widgets use.
    static constexpr const char* Fractions[] = {"onehalf",  "onethird", "oneforth",  "OneSixth",
                                                "OneEight", "OneTenth", "OneTwelfth"};
};

// Update writes the seven fractions, the gate and type, and then the psycho-acoustic parameters
// and switch, before recalculating and redrawing.
TEST_F(LogPanel, UpdateWritesFractionsGateAndValidParameters)
{
    // A gate from a file at either end of 32 bits puts the slider at its end.
    for (const std::int32_t stored :
         {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
        // The log slider also counts tenths of a millisecond, from 20 to 2000; stored gates at
        // either 32-bit end must land at an end rather than overflow.
        window.doc.FormConfig.LogGateTime = stored;
        open(panel);
        EXPECT_EQ(Child<QSlider>(&panel, "LogFreqSlider")->value(), stored > 0 ? 2000 : 20);
        panel.hide();
    }
    window.doc.FormConfig.LogGateTime = 20;
    open(panel);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("NewTest_ 1.zyl - Frequency Response Gating "));
    // 20 ms is position 200, and the resolution 0.5 shows as " .5", without the leading zero.
    EXPECT_EQ(Child<QSlider>(&panel, "LogFreqSlider")->value(), 200);
    EXPECT_EQ(text("PsycLFResolutionText")->text(), QStringLiteral(" .5"));
    EXPECT_TRUE(box("onethird")->isChecked());

    Child<QSlider>(&panel, "LogFreqSlider")->setValue(25);
    // Position 25 is 2.5 ms, and the whole-millisecond gate rounds to the even 2; position 356
    // later gives 36.
    EXPECT_EQ(panel.gateTime(), 2) << "2.5 rounds to the even 2";
    Child<QSlider>(&panel, "LogFreqSlider")->setValue(356);
    box("OneEight")->setChecked(true);
    Choose(&panel, "LogFreqCombo", QStringLiteral("Bartlett"));
    box("PsycOnOffSwitch")->setChecked(true);
    // 50.4 is accepted and stored as 50, and the text is rewritten as " 50" in the panel's format.
    text("PsycShelfTimeText")->setText(QStringLiteral("50.4"));
    Click(&panel, "LogFreqUpdate");
    // The switch cleared the fractions; 1/8 is written before 1/6.
    EXPECT_EQ(window.calls,
              (QStringList{"SetOneHalf(0)", "SetOneThird(0)", "SetOneForth(0)", "SetOneEight(0)", "SetOneSixth(0)",
                           "SetOneTenth(0)", "SetOneTwelfth(0)", "SLogGateTime(36)", "SLogGateType(3)",
                           "SetPsycGateTime(5)", "SetPsycLFResolution(0.5)", "SetShelfTime(50)", "SetShelfLevel(-3)",
                           "SetPsycOnOff(1)", "RecalcLog", "LoadGraphics"}));
    // The text box is rewritten with the rounded value that was stored.
    EXPECT_EQ(text("PsycShelfTimeText")->text(), QStringLiteral(" 50"));
    panel.hide();
}

// Each case puts one value in a psycho-acoustic box. A refused value warns once and writes none of
// those parameters, but the fractions, gate and type are still written and the panel recalculates
// and redraws.
TEST_F(LogPanel, InvalidParametersAreRefusedButTheRestIsWritten)
{
    struct Case {
        const char* box;
        const char* text;
        // Points at the message expected, or is null when the value is accepted and all parameters
        // are written.
        const QString* message; // nullptr: accepted
    } cases[] = {
        {"PsycLFResolutionText", "0.333", &LogFreqControl::OutOfRangeMessage},
        {"PsycLFResolutionText", "0.34", nullptr},
        {"PsycLFResolutionText", "1", &LogFreqControl::OutOfRangeMessage},
        {"PsycGateTimeText", "1.99", &LogFreqControl::OutOfRangeMessage},
        {"PsycGateTimeText", "20", nullptr},
        {"PsycShelfLevelText", "20", &LogFreqControl::OutOfRangeMessage},
        {"PsycShelfLevelText", "19.9", nullptr},
        {"PsycShelfLevelText", "-20.05", nullptr},
        {"PsycShelfTimeText", "50.6", &LogFreqControl::OutOfRangeMessage},
        {"PsycShelfTimeText", "-0.4", nullptr},
        {"PsycShelfTimeText", "5x", &LogFreqControl::NotNumericMessage},
        {"PsycGateTimeText", "", &LogFreqControl::NotNumericMessage},
        {"PsycLFResolutionText", "1e999", &LogFreqControl::NotNumericMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " '" + c.text + "'");
        open(panel);
        text(c.box)->setText(QString::fromLatin1(c.text));
        messages.clear();
        Click(&panel, "LogFreqUpdate");
        // 20 is the LogGateTime the fixture's SetUp stores, written whatever the parameter boxes
        // hold.
        EXPECT_TRUE(window.calls.contains(QStringLiteral("SLogGateTime(20)")));
        EXPECT_TRUE(window.calls.endsWith(QStringLiteral("LoadGraphics")));
        EXPECT_TRUE(window.calls.contains(QStringLiteral("RecalcLog")));
        if (c.message) {
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_EQ(messages.shown()[0].text, *c.message);
            // No call containing "Psyc" or "Shelf" may appear, which covers all five parameter
            // setters, the switch included.
            EXPECT_FALSE(window.calls.join(QLatin1Char(' ')).contains(QStringLiteral("Psyc")));
            EXPECT_FALSE(window.calls.join(QLatin1Char(' ')).contains(QStringLiteral("Shelf")));
        } else {
            EXPECT_TRUE(messages.shown().empty());
            // An accepted value reaches the end of the parameter writes, which is the switch,
            // still off at 0.
            EXPECT_TRUE(window.calls.contains(QStringLiteral("SetPsycOnOff(0)")));
        }
        panel.hide();
    }
}

// With the switch on, the fraction boxes are unticked and disabled, and turning it off enables
// them again without ticking them back. An averaged window hides the switch and parameters and
// locks the gate.
TEST_F(LogPanel, SwitchRuleAndTheAveragedWindowsLook)
{
    open(panel);
    // Frame1 holds the psycho-acoustic parameters and is disabled while the switch is off.
    EXPECT_FALSE(Child<QGroupBox>(&panel, "Frame1")->isEnabled()) << "switch off: parameters disabled";
    box("PsycOnOffSwitch")->setChecked(true);
    for (const char* f : Fractions) {
        EXPECT_FALSE(box(f)->isEnabled()) << f;
        EXPECT_FALSE(box(f)->isChecked()) << f;
    }
    EXPECT_TRUE(text("PsycGateTimeText")->isEnabled());
    box("PsycOnOffSwitch")->setChecked(false);
    for (const char* f : Fractions) {
        EXPECT_TRUE(box(f)->isEnabled()) << f;
        EXPECT_FALSE(box(f)->isChecked()) << f;
    }
    panel.hide();

    // An averaged file shown with the switch on is the case whose layout must not leak into the
    // next showing.
    window.doc.FormConfig.FileAverage = 1;
    window.doc.FormConfig.PsycOnOff = 1;
    open(panel);
    EXPECT_FALSE(Child<QSlider>(&panel, "LogFreqSlider")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(&panel, "LogFreqCombo")->isEnabled());
    // The label text is matched exactly as the panel spells it.
    EXPECT_EQ(Child<QLabel>(&panel, "Label1")->text(), QStringLiteral("Aperature Time"));
    EXPECT_TRUE(box("PsycOnOffSwitch")->isHidden());
    EXPECT_TRUE(Child<QGroupBox>(&panel, "Frame1")->isHidden());
    panel.hide();

    // The next, ordinary window with the psycho-acoustic response on.
    window.doc.FormConfig.FileAverage = 0;
    open(panel);
    EXPECT_TRUE(Child<QSlider>(&panel, "LogFreqSlider")->isEnabled());
    EXPECT_EQ(Child<QLabel>(&panel, "Label1")->text(), QStringLiteral("Gate Time"));
    EXPECT_FALSE(box("PsycOnOffSwitch")->isHidden());
    EXPECT_FALSE(Child<QGroupBox>(&panel, "Frame1")->isHidden());
    EXPECT_TRUE(Child<QGroupBox>(&panel, "Frame1")->isEnabled());
    EXPECT_FALSE(box("OneTwelfth")->isEnabled()) << "the fractions follow the switch again";
    panel.hide();
}

// --- a window without the panel services ---------------------------------------------------

TEST_F(Panels, AWindowWithoutPanelServicesGetsTheEngineFunctions)
{
    // A RecordingWindow offers no PanelServices, so the panel must fall back to the engine's own
    // reset of the reverberation limits and titles.
    RecordingWindow plain;
    makeActive(plain);
    RT60Control panel;
    panel.show();
    plain.calls.clear();
    Click(&panel, "UpdateRT60");
    // The engine's reset of the reverberation axes (record 4, the reverberation view)
    // redraws through the window.
    EXPECT_EQ(plain.calls.count(QStringLiteral("LoadGraphics")), 2) << plain.calls.join(QLatin1Char(' ')).toStdString();
    // The fallback is expected to have set view record 4's upper Y limit to 3000 in this window's
    // document.
    EXPECT_EQ(plain.doc.ViewRecords[4].UpperY, 3000);
    panel.hide();
}

// --- pictures ---------------------------------------------------------------------------------

TEST_F(Panels, GrabEachPanel)
{
    // Saves a picture of each panel as shown for the fixture's window, one file per panel, named
    // after its class.
    for (const PanelCase& c : AllPanels) {
        std::unique_ptr<GatingPanel> panel(c.make());
        panel->show();
        // Lets pending layout and paint events run so the grab shows the panel fully laid out.
        QApplication::processEvents();
        ZylTest::SaveGrab(panel->grab(), QStringLiteral("panel-%1.png").arg(QString::fromLatin1(c.name)));
        panel->hide();
    }
}

} // namespace
