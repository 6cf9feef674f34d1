// The device designer's window: its boxes and labels as loaded, what each
// button shows, unit switching that converts nothing, and Write To File
// through the window (caption, refusal of an uncomputed design). With
// ZYL_GRAB set it saves PNGs of the window after both calculations in each
// unit.

#include "designer/ui/DeviceDesigner.h"

#include "document/ContextIDs.h"
#include "document/Messages.h"
#include "support/QtTestApp.h"
#include "support/Grab.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Drives the device designer window through its named child widgets. Each test gets a freshly
// loaded window, types into line edits by object name, clicks buttons by name, and reads result
// boxes, unit labels and the messages collected by m_messages. TearDown checks that destroying the
// window leaves no top-level widgets, so no test sees another's window. Help is observed by
// installing HelpSpy as the viewer around a click. Saving is observed by giving the window a file
// chooser that returns a temporary path.
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_designer", ZylTest::AtExit::Delete);

// Records every context number passed to showContext so a test can check which help topic a button
// asked for; close does nothing.
class HelpSpy : public ContextIDs::HelpViewer {
public:
    void showContext(std::int32_t context) override { shown.push_back(context); }
    void close() override {}
    std::vector<std::int32_t> shown;
};

class DesignerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // onLoad runs straight after construction, so every test starts from the loaded defaults
        // that the first test checks.
        m_w = std::make_unique<DeviceDesigner>();
        m_w->onLoad();
    }
    void TearDown() override
    {
        // Leaves no top-level window behind for the next test.
        m_w.reset();
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }
    // Finds a line edit by object name; a name that matches no widget gives null and the
    // dereference in text() or set() crashes, so names must match the window's widgets exactly.
    QLineEdit* box(const char* name) const { return m_w->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QString text(const char* name) const { return box(name)->text(); }
    void set(const char* name, const char* value) { box(name)->setText(QString::fromLatin1(value)); }
    QString label(const char* name) const { return m_w->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    void click(const char* name) { m_w->findChild<QAbstractButton*>(QString::fromLatin1(name))->click(); }
    // Does nothing unless ZYL_GRAB is set; processing events after show lets the window lay out
    // and paint before it is grabbed.
    void grab(const char* file)
    {
        if (!std::getenv("ZYL_GRAB"))
            return;
        m_w->show();
        QApplication::processEvents();
        ZylTest::SaveGrab(m_w->grab(), QString::fromLatin1(file));
        m_w->hide();
    }

    // Records the messages the window raises; tests read them through shown() and texts() and
    // reset them with clear() between steps.
    Zyl::RecordingMessages m_messages;
    std::unique_ptr<DeviceDesigner> m_w;
};

// The seven unit labels a unit switch rewrites together: "in" under Imperial, "m" under Metric.
const char* const kUnitLabels[] = {"TubeDiameterUnits", "TubeHeightUnits", "DuctDiameterUnits",  "DuctLengthUnits",
                                   "WidthUnits",        "WellWidthUnits",  "DiffuserHeightUnits"};

} // namespace

TEST_F(DesignerWindow, LoadsWithTheDefaultsInInches)
{
    EXPECT_EQ(m_w->windowTitle(), QStringLiteral("DeviceDesigner"));
    const std::pair<const char*, const char*> defaults[] = {
        {"TubeDiameterText", "12"},    {"TubeHeightText", "24"}, {"DuctDiameterText", "6"}, {"FrequencyText", "50"},
        {"PerCentVolInsulation", "0"}, {"WidthText", "37"},      {"WellWidthText", "1"}};
    for (const auto& [name, value] : defaults)
        EXPECT_EQ(text(name), QString::fromLatin1(value)) << name;
    for (const char* name : kUnitLabels)
        EXPECT_EQ(label(name), QStringLiteral("in")) << name;
    // The imperial sound speed; the units test expects 344 after switching to Metric.
    EXPECT_EQ(m_w->SoundSpeed(), 13500.0f);
    for (const char* result :
         {"DuctLengthText", "QText", "DiffuserLowerFrequencyText", "DiffuserUpperFrequencyText", "DiffuserHeightText"})
        EXPECT_TRUE(box(result)->isReadOnly()) << result;
}

TEST_F(DesignerWindow, ButtonsShowResultsAndRefusalsKeepOrBlankThem)
{
    // Both calculations run on the loaded defaults (12, 24, 6, 50, 0, 37, 1), and the diffuser
    // boxes show their figures after a leading space.
    click("Calculate");
    click("DiffuserCalculate");
    EXPECT_EQ(text("DuctLengthText"), QStringLiteral("18.91"));
    EXPECT_EQ(text("QText"), QStringLiteral("255.2"));
    EXPECT_EQ(text("DiffuserUpperFrequencyText"), QStringLiteral(" 9000"));
    EXPECT_EQ(text("DiffuserLowerFrequencyText"), QStringLiteral(" 364"));
    EXPECT_EQ(text("DiffuserHeightText"), QStringLiteral(" 9.25"));
    // The diffuser's prime equals the default width of 37 here.
    EXPECT_EQ(m_w->lastDiffuser().prime, 37);
    EXPECT_TRUE(m_messages.shown().empty());
    grab("designer-imperial.png");

    // A refused resonator keeps its results; a failed diffuser check
    // blanks the diffuser's.
    set("FrequencyText", "20");
    // At 20 Hz the resonator is refused with the duct-diameter message, and DuctLengthText keeps
    // the earlier 18.91.
    click("Calculate");
    EXPECT_EQ(text("DuctLengthText"), QStringLiteral("18.91"));
    set("WellWidthText", "12.9");
    // A well width of 12.9 against a width of 37 fails the diffuser check, which blanks its boxes
    // to a single space.
    click("DiffuserCalculate");
    EXPECT_EQ(text("DiffuserUpperFrequencyText"), QStringLiteral(" "));
    EXPECT_EQ(text("DiffuserHeightText"), QStringLiteral(" "));
    EXPECT_EQ(m_messages.texts(), (QStringList{QStringLiteral("Make duct diameter smaller or make tube volume larger"),
                                               QStringLiteral("Make Diffuser Width Larger or Well Width Smaller")}));

    // A duct that does not fit is shown and warned about.
    m_messages.clear();
    set("FrequencyText", "45");
    // At 45 Hz the 28.97 duct is still shown but raises exactly one message containing "does not
    // fit".
    click("Calculate");
    EXPECT_EQ(text("DuctLengthText"), QStringLiteral("28.97"));
    ASSERT_EQ(m_messages.shown().size(), 1u);
    EXPECT_TRUE(m_messages.shown()[0].text.contains(QStringLiteral("does not fit")));

    HelpSpy help;
    // The spy is a local, so the viewer is reset to null right after the click; 940 is the context
    // the Help button asks for.
    ContextIDs::SetHelpViewer(&help);
    click("Help");
    ContextIDs::SetHelpViewer(nullptr);
    EXPECT_EQ(help.shown, std::vector<std::int32_t>{940});
}

// Every box takes what a room's devices need and a refusal names it; the
// largest figures the accepted inputs give are shown whole.
TEST_F(DesignerWindow, BoxesRefuseWhatNoDeviceNeedsAndResultsShowWhole)
{
    // Metric is chosen first, so the range messages name metres.
    click("Metric");
    struct Case {
        const char* box;
        const char* typed;
        QString shown, detail;
    };
    const QString numeric = QStringLiteral("Error: All dimensions for helmholtz resonators must be numeric");
    const Case cases[] = {
        {"PerCentVolInsulation", "-100", QStringLiteral("Adiabetic % Vol must be a number from 0 to 100 %"), {}},
        {"FrequencyText", "5", QStringLiteral("Frequency must be a number from 10 to 20000 Hz"), {}},
        {"DuctDiameterText", "1e-30", QStringLiteral("Duct Diameter must be a number from 0.001 to 30 m"), {}},
        {"TubeHeightText", "1e30", QStringLiteral("Tube Height must be a number from 0.001 to 30 m"), {}},
        {"FrequencyText", "50,5", numeric,
         QStringLiteral("Frequency must be a number from 10 to 20000 Hz\nThe decimal point is '.': type 50.5, "
                        "not 50,5.")},
        {"WidthText", "5000", QStringLiteral("Width (=Height) must be a number from 0.001 to 30 m"), {}},
        {"WellWidthText", "0.0001", QStringLiteral("Well Width must be a number from 0.001 to 30 m"), {}},
    };
    set("WidthText", "1");
    set("WellWidthText", "0.1");
    // Each case types one bad value, clears the messages and presses the button for that box.
    // Names starting with "W" belong to the diffuser, the rest to the resonator. It expects
    // exactly one message with the given text and detail, then restores the earlier text so the
    // next case meets only its own bad value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const QString before = text(c.box);
        set(c.box, c.typed);
        m_messages.clear();
        const bool diffuser = QByteArray(c.box).startsWith("W");
        click(diffuser ? "DiffuserCalculate" : "Calculate");
        ASSERT_EQ(m_messages.shown().size(), 1u);
        EXPECT_EQ(m_messages.shown()[0].text, c.shown);
        EXPECT_EQ(m_messages.shown()[0].detail, c.detail);
        box(c.box)->setText(before);
    }

    // The widest tube on the thinnest duct (which comes out too long to
    // fit, and says so): a Q of the order of 1e15.
    set("TubeDiameterText", "30");
    set("TubeHeightText", "30");
    set("DuctDiameterText", "0.001");
    set("FrequencyText", "10");
    // Extreme but accepted inputs: Q comes out in exponent form and must fit inside the box, less
    // a 4-pixel margin.
    click("Calculate");
    QLineEdit* q = box("QText");
    EXPECT_TRUE(q->text().contains(QLatin1String("E+"))) << q->text().toStdString();
    EXPECT_LE(q->fontMetrics().horizontalAdvance(q->text()), q->contentsRect().width() - 4) << q->text().toStdString();
}

TEST_F(DesignerWindow, UnitsChangeLabelsAndSoundSpeedButConvertNothing)
{
    // Calculating before the switch shows that switching leaves both the typed 12 and the 18.91
    // result untouched.
    click("Calculate");
    click("Metric");
    EXPECT_EQ(m_w->UnitSystem(), Zyl::Designer::UnitSystem::Metric);
    EXPECT_EQ(m_w->SoundSpeed(), 344.0f);
    for (const char* name : kUnitLabels)
        EXPECT_EQ(label(name), QStringLiteral("m")) << name;
    EXPECT_EQ(text("TubeDiameterText"), QStringLiteral("12"));
    EXPECT_EQ(text("DuctLengthText"), QStringLiteral("18.91"));

    set("TubeDiameterText", "0.3");
    set("TubeHeightText", "0.6");
    set("DuctDiameterText", "0.1");
    set("FrequencyText", "60");
    click("Calculate");
    set("WidthText", "1");
    set("WellWidthText", "0.1");
    click("DiffuserCalculate");
    EXPECT_EQ(text("DuctLengthText"), QStringLiteral("0.07"));
    EXPECT_EQ(text("QText"), QStringLiteral("114.8"));
    EXPECT_EQ(text("DiffuserUpperFrequencyText"), QStringLiteral(" 2293"));
    // Metric results are read in metres; the height shows as " .25", with no leading zero.
    EXPECT_EQ(text("DiffuserHeightText"), QStringLiteral(" .25"));
    EXPECT_TRUE(m_messages.shown().empty());
    grab("designer-metric.png");

    // Switching back restores "in" and leaves the Imperial radio button checked.
    click("Imperial");
    EXPECT_EQ(label("WidthUnits"), QStringLiteral("in"));
    EXPECT_EQ(m_w->findChild<QRadioButton*>(QStringLiteral("Imperial"))->isChecked(), true);
}

TEST_F(DesignerWindow, WriteToFileWritesOnlyAFreshDesign)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Device.txt"));
    int asked = 0;
    // The chooser replaces the file dialog; asked counts its calls, and every call returns the
    // temporary path.
    m_w->setFileChooser([&](const QString&, const QString&, const QString&) {
        ++asked;
        return path;
    });
    set("WidthText", "5");
    // A width of 5 with the default well width of 1 is saved. The title becomes the path, and the
    // file holds the well 5 line ending in CRLF.
    click("SaveDesign");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_w->windowTitle(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Well Number 5   WellDepth = 0 inches  Proportionality Factor = 0\r\n"));
    f.close();

    // A refused calculation (a failed check, or too many wells) writes
    // nothing and asks for no file; a box that is no number does nothing.
    const char* refused[][2] = {{"2.9", "1"}, {"1000", "1"}, {"x", "1"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r[0]);
        m_messages.clear();
        set("WidthText", r[0]);
        set("WellWidthText", r[1]);
        click("SaveDesign");
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(m_messages.shown().empty(), QString::fromLatin1(r[0]) == QLatin1String("x"));
    }
}
