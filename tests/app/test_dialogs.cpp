// The small dialogs of the graph windows, driven through their controls:
// colours, properties, sample rate and axis limits. Each dialog acts on a
// test window that records what it is asked to do; the axis limits are
// also applied once to a real measurement window.

#include "document/ui/BufferSetting.h"
#include "document/ui/ColorForm.h"
#include "document/ui/MainGraph.h"
#include "document/ui/PropertiesForm.h"
#include "display/RepaintState.h"
#include "display/ui/CoOrdinates.h"

#include "document/BinaryIO.h"
#include "document/ContextIDs.h"
#include "document/MeasurementDocument.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/SettingsFiles.h"
#include "document/ViewRecord.h"

#include "support/DialogSeam.h"
#include "support/QtTestApp.h"
#include "support/TestFiles.h"
#include "support/StubMeasurementWindow.h"
#include "support/Grab.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using Zyl::Bytes;

namespace {

// Sets up the application once for every test in this file. The pointer is kept only so the
// install runs when the file's statics are set up.
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_dialogs", ZylTest::AtExit::Delete);

using ZylTest::ReadAll;
using ZylTest::WriteRaw;

// With ZYL_GRAB set, saves the dialog as dialog-<name>.png for a look by
// eye (support/Grab.h).
void Grab(QWidget* dialog, const char* name)
{
    // Handles pending events first, so the grab shows the dialog as laid out rather than half
    // built.
    QApplication::processEvents();
    ZylTest::SaveGrab(dialog->grab(), QStringLiteral("dialog-%1.png").arg(QLatin1String(name)));
}

// A graph window that keeps a real document and records the drawing and
// focus requests and the last axis limits it was given.
class TestWindow : public QObject, public ZylTest::StubMeasurementWindow {
public:
    // The last values passed to SetAxisLimits, with log as the dialog's tick.
    struct Limits {
        std::int32_t lowerX, upperX, lowerY, upperY;
        bool log;
    };

    MeasurementDocument& document() override { return doc; }
    void SetAxisLimits(std::int32_t lx, std::int32_t ux, std::int32_t ly, std::int32_t uy, bool log) override
    {
        // Also writes the shown view's record, so a dialog shown again reads back what it applied.
        // A ticked log is stored as -1, the same form that showView takes.
        limits = Limits{lx, ux, ly, uy, log};
        setRecordLimits(doc.GraphShown, lx, ux, ly, uy, log ? -1 : 0);
    }
    void LoadGraphics() override { ++loadGraphics; }
    void RefreshGraph() override { ++refreshGraph; }
    void focusPicture1() override { ++focus; }

    // The shown view and its record's limits.
    void showView(int code, std::int32_t lx, std::int32_t ux, std::int32_t ly, std::int32_t uy, std::int16_t log = 0,
                  std::int32_t downSampleFactor = 1)
    {
        // Sets the view code, the down-sample factor and that view's record, which is where the
        // axis dialog reads its current limits and range list from.
        doc.GraphShown = code;
        doc.FormDownSampleFactor = downSampleFactor;
        setRecordLimits(code, lx, ux, ly, uy, log);
    }
    void setLines(const QString& prefix)
    {
        for (int k = 0; k < 9; ++k)
            doc.FormInfo[static_cast<std::size_t>(k)] = (prefix + QString::number(k + 1)).toStdString();
    }
    QString line(int k) const { return QString::fromStdString(doc.FormInfo[static_cast<std::size_t>(k - 1)]); }

    MeasurementDocument doc;
    std::optional<Limits> limits;
    int loadGraphics = 0;
    int refreshGraph = 0;
    int focus = 0;

private:
    // A view code without a record changes nothing.
    void setRecordLimits(int code, std::int32_t lx, std::int32_t ux, std::int32_t ly, std::int32_t uy, std::int16_t log)
    {
        // Codes that have no record give a negative index, as view 9 or 11 may.
        const int index = Zyl::ViewRecordIndex(code);
        if (index < 0)
            return;
        ViewRecord& r = doc.ViewRecords[static_cast<std::size_t>(index)];
        r.LowerX = lx;
        r.UpperX = ux;
        r.LowerY = ly;
        r.UpperY = uy;
        r.LogX = log;
    }
};

void MakeActive(TestWindow& w, const QString& caption)
{
    // The dialogs take their title from the caption's file name, so "C:\d\room.zyl" gives
    // "room.zyl - Properties ".
    Module1::ActiveMeasurementWindow.set(&w, &w);
    Module1::ActiveWindowCaption = caption;
}

// Keeps the context numbers that help was asked for, so a Help button can be checked without
// opening any help.
class RecordingHelp : public ContextIDs::HelpViewer {
public:
    void showContext(std::int32_t context) override { shown.push_back(context); }
    void close() override {}
    std::vector<std::int32_t> shown;
};

// Each test gets its own start directory and configuration folder, its own
// copy of the program-wide values, and a check that no window outlives it.
class Dialogs : public ::testing::Test {
protected:
    // Points XDG_CONFIG_HOME at the temporary folder so the colour file is written under it (see
    // colourFile). The global values are saved first, then set to 48000 Hz and 32768 so each test
    // starts the same.
    void SetUp() override
    {
        ZylTest::QtTestApp::UseProgramNames();
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_saved = Saved{Module1::ColourTable, Module1::SampleFrequency, Module1::BufferSize, Module1::StartDirectory,
                        Module1::MeasurementWindowCount};
        Module1::StartDirectory = m_start.path();
        Module1::ColourTable = Zyl::DefaultColourTable();
        Module1::SampleFrequency = 48000;
        Module1::BufferSize = 32768;
        ContextIDs::SetHelpViewer(&m_help);
    }
    void TearDown() override
    {
        // A dialog that already unloaded itself leaves a null QPointer, and deleting null does
        // nothing.
        for (const QPointer<QWidget>& w : m_dialogs)
            delete w.data();
        m_dialogs.clear();
        ContextIDs::SetHelpViewer(nullptr);
        Module1::ActiveMeasurementWindow.clear();
        Module1::ActiveWindowCaption.clear();
        Module1::ColourTable = m_saved.colours;
        Module1::SampleFrequency = m_saved.rate;
        Module1::BufferSize = m_saved.buffer;
        Module1::StartDirectory = m_saved.start;
        Module1::MeasurementWindowCount = m_saved.windowCount;
        // Deletions posted by deleteLater have to run before the check that no top-level window is
        // left.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window outlived its test";
    }

    // Calls onLoad as a freshly loaded form would and registers the dialog for deletion. The
    // sample-rate dialog, for one, reads its file here and not when shown.
    template <class D>
    D* load()
    {
        auto* d = new D;
        d->onLoad();
        m_dialogs.push_back(d);
        return d;
    }
    QString rateFile() const { return m_start.filePath("ZYLSampleRate.cfg"); }
    QString colourFile() const { return m_config.filePath("ZYL/ZYL5/ZYLUser.cfg"); }

    struct Saved {
        Zyl::ColourTableArray colours;
        std::int32_t rate, buffer;
        QString start;
        std::int32_t windowCount;
    };
    Saved m_saved;
    QTemporaryDir m_config;
    QTemporaryDir m_start;
    RecordingHelp m_help;
    // Catches the messages the dialogs show while a test runs, so the tests can read their text,
    // title and icon.
    Zyl::RecordingMessages m_messages;
    // Deleted in TearDown; a dialog closed by its frame is gone already.
    std::vector<QPointer<QWidget>> m_dialogs;
};

// --- colour dialog ---------------------------------------------------------

class ColourDialog : public Dialogs {
protected:
    void SetUp() override
    {
        Dialogs::SetUp();
        // A table whose entries all differ, so a stray rewrite shows.
        for (std::size_t i = 0; i < Module1::ColourTable.size(); ++i)
            Module1::ColourTable[i] = Zyl::Rgb(10 * int(i), 20, 30);
        // Stands in for the colour chooser: it records the starting colour and hands out m_answers
        // in order, and an empty queue answers as a cancel.
        Zyl::Dialogs().colour = [this](QWidget*, const QColor& initial) -> std::optional<QColor> {
            m_initials.push_back(initial);
            if (m_answers.empty())
                return std::nullopt;
            const std::optional<QColor> a = m_answers.front();
            m_answers.erase(m_answers.begin());
            return a;
        };
    }
    void TearDown() override { Dialogs::TearDown(); }

    ZylTest::DialogSeamGuard m_seam;
    std::vector<std::optional<QColor>> m_answers;
    std::vector<QColor> m_initials;
};

TEST_F(ColourDialog, ShowsTheTableAndItsCaptions)
{
    ColorForm* form = load<ColorForm>();
    form->show();
    EXPECT_EQ(form->windowTitle(), "Color Selection");
    const char* captions[] = {"Background", "Grid Face", "Curve1",  "Curve2",  "Curve 3",
                              "Curve 4",    "Curve 5",   "Curve 6", "Curve 7", "Curve 8"};
    for (int k = 1; k <= 10; ++k) {
        // Picture k shows table entry k, and only the grid face (k = 2) has no visible picture.
        EXPECT_EQ(form->Picture(k)->colour(), Module1::ColourTable[std::size_t(k)]) << k;
        EXPECT_EQ(form->Label(k)->text(), captions[k - 1]) << k;
        EXPECT_EQ(form->Picture(k)->isVisible(), k != 2) << k;
    }
    EXPECT_TRUE(form->SaveAsDefault()->isChecked());
    EXPECT_EQ(form->SaveAsDefault()->text(), "Save As Default");
    EXPECT_EQ(form->SaveAsDefault()->toolTip(), "Save colors as default choice");
    // Showing the colours asks the graph windows for a full repaint.
    EXPECT_EQ(Module1::LastBackColour, Module1::ColourTable[1]);
    EXPECT_EQ(Module1::LastGridColour, Module1::ColourTable[2]);
    EXPECT_EQ(Module1::ColoursChanged, 1);
    Grab(form, "colour");
    form->hide();
}

TEST_F(ColourDialog, ChosenColoursGoToTheTableAndACancelChangesNothing)
{
    const Zyl::ColourTableArray before = Module1::ColourTable;
    ColorForm* form = load<ColorForm>();
    form->show();

    m_answers = {QColor(0, 255, 0)};
    // Picture and table share an index, so 5 is "Curve 3".
    form->Picture(5)->click(); // "Curve 3"
    Zyl::ColourTableArray expected = before;
    expected[5] = Zyl::Rgb(0, 255, 0);
    EXPECT_EQ(Module1::ColourTable, expected);

    // The caption "Background" answers a click like its field; background
    // and grid face take the colour together.
    m_answers = {QColor(255, 0, 0)};
    // A press followed by a release on the caption counts as a click. Sent straight to the label,
    // the events need no real mouse.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), form->Label(1)->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), form->Label(1)->mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form->Label(1), &press);
    QApplication::sendEvent(form->Label(1), &release);
    expected[1] = expected[2] = Zyl::Rgb(255, 0, 0);
    EXPECT_EQ(Module1::ColourTable, expected);
    EXPECT_EQ(Module1::LastBackColour, Zyl::Rgb(255, 0, 0));
    EXPECT_EQ(Module1::ColoursChanged, 1);

    // Cancelled on a curve and on the background: nothing changes, not
    // even to the colour last chosen.
    m_answers = {std::nullopt, std::nullopt};
    form->Picture(8)->click();
    form->Picture(1)->click();
    EXPECT_EQ(Module1::ColourTable, expected);
    EXPECT_EQ(form->Picture(8)->colour(), expected[8]);
    EXPECT_EQ(form->Picture(1)->colour(), expected[1]);

    // The chooser starts from its last answer, black before the first.
    ASSERT_EQ(m_initials.size(), 4u);
    EXPECT_EQ(m_initials[0], QColor(Qt::black));
    EXPECT_EQ(m_initials[1], QColor(0, 255, 0));
    EXPECT_EQ(m_initials[3], QColor(255, 0, 0));
    form->hide();
}

TEST_F(ColourDialog, ClosingWritesTheFileOnlyWhenSaveAsDefaultIsTicked)
{
    for (const bool tick : {true, false}) {
        SCOPED_TRACE(tick);
        // Removes the previous pass's file, so a ticked pass can't leave a file for the unticked
        // one to find.
        QFile::remove(colourFile());
        QPointer<ColorForm> form = load<ColorForm>();
        form->show();
        m_answers = {QColor(1, 2, 3)};
        form->Picture(3)->click();
        form->SaveAsDefault()->setChecked(tick);
        form->close();
        // The close box unloads through a posted deletion, which must run before the QPointer can
        // read as null.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull()) << "the close box unloads the dialog";
        if (tick)
            EXPECT_EQ(ReadAll(colourFile()), Zyl::ColourFileBytes(Module1::ColourTable));
        else
            EXPECT_FALSE(QFile::exists(colourFile()));
    }
    EXPECT_TRUE(m_messages.shown().empty());
}

// --- properties dialog -----------------------------------------------------

TEST_F(Dialogs, PropertiesShowTheLinesOfTheirWindow)
{
    TestWindow a;
    a.setLines("a");
    MakeActive(a, "C:\\d\\room.zyl");
    PropertiesForm* form = load<PropertiesForm>();
    form->show();
    EXPECT_EQ(form->windowTitle(), "room.zyl - Properties ");
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(form->text(k)->text(), a.line(k)) << k;
        EXPECT_EQ(form->text(k)->isReadOnly(), k <= 2) << k;
    }
    EXPECT_EQ(form->closeButton()->text(), "Close");
    form->text(5)->setText("Living room, sofa position");
    Grab(form, "properties");
    form->hide();
}

TEST_F(Dialogs, PropertiesWriteBackToTheWindowTheyWereOpenedFor)
{
    // Two windows with distinct lines, so a write-back to the wrong one shows.
    TestWindow a, b;
    a.setLines("a");
    b.setLines("b");
    // No measurement window counted: an overlay's lines are kept all the same.
    Module1::MeasurementWindowCount = 0;
    MakeActive(a, "/m/a.zyl");
    PropertiesForm* form = load<PropertiesForm>();
    form->show();
    form->text(5)->setText("edited");
    // A repaint, or a measurement finishing meanwhile, loses nothing.
    form->repaint();
    MakeActive(b, "/m/b.zyl");
    EXPECT_EQ(form->text(5)->text(), "edited");

    // Close only hides the form, but it writes all nine lines back to a, the window the form was
    // opened for, even though b is active by then.
    form->closeButton()->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isUnloaded()) << "Close only hides";
    EXPECT_EQ(a.line(5), "edited");
    EXPECT_EQ(a.line(1), "a1");
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(b.line(k), "b" + QString::number(k)) << k;

    // The next showing belongs to the window active then; the close box
    // writes back too and unloads.
    form->show();
    EXPECT_EQ(form->text(5)->text(), "b5");
    form->text(9)->setText("by the close box");
    QPointer<PropertiesForm> guard = form;
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(b.line(9), "by the close box");
    EXPECT_EQ(a.line(9), "a9");
}

TEST_F(Dialogs, PropertiesHideWhenTheirWindowGoes)
{
    auto a = std::make_unique<TestWindow>();
    a->setLines("a");
    MakeActive(*a, "/m/a.zyl");
    PropertiesForm* form = load<PropertiesForm>();
    form->show();
    form->text(3)->setText("lost");
    // Destroying the window hides the form and drops its target. The later Close then has nowhere
    // to write, and must simply return.
    a.reset();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->target(), nullptr);
    form->closeButton()->click(); // writes to nothing, without a crash
}

// --- sample-rate dialog ----------------------------------------------------

TEST_F(Dialogs, SampleRateWithoutFileOffers48kHzAndOkWritesTheChoice)
{
    BufferSetting* dlg = load<BufferSetting>();
    dlg->show();
    EXPECT_EQ(dlg->windowTitle(), "Sound Card Buffering");
    EXPECT_EQ(dlg->Frame1()->title(), "Sample Frequency");
    EXPECT_EQ(dlg->Option1()->text(), "48 KHz");
    EXPECT_EQ(dlg->Option2()->text(), "44.1 KHz");
    EXPECT_EQ(dlg->Command1()->text(), "OK");
    EXPECT_EQ(dlg->Command3()->text(), "Help");
    EXPECT_TRUE(dlg->Option1()->isChecked());
    EXPECT_FALSE(dlg->Option2()->isChecked());
    EXPECT_FALSE(dlg->Slider1()->isVisible());
    EXPECT_FALSE(dlg->Text1()->isVisible());
    EXPECT_FALSE(dlg->Label1()->isVisible());
    // With no file, the size shows as 32768 with a leading space, and the hidden slider stands at
    // step 8 (8 × 4096).
    EXPECT_EQ(dlg->Text1()->text(), " 32768");
    EXPECT_EQ(dlg->Slider1()->value(), 8);
    Grab(dlg, "samplerate");

    dlg->Option2()->click();
    // Choosing an option sets the global rate at once; only OK writes the file.
    EXPECT_EQ(Module1::SampleFrequency, 44100) << "takes effect before OK";
    EXPECT_FALSE(dlg->Option1()->isChecked());
    EXPECT_FALSE(QFile::exists(rateFile()));
    dlg->Command1()->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->isUnloaded());
    EXPECT_EQ(ReadAll(rateFile()), (Bytes{0x44, 0xAC, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}));

    // Reopened after OK: the same selection, the file not read again.
    WriteRaw(rateFile(), Zyl::SampleRateFileBytes({48000, 32768}));
    dlg->show();
    EXPECT_TRUE(dlg->Option2()->isChecked());
    EXPECT_EQ(Module1::SampleFrequency, 44100);

    dlg->Command3()->click();
    // Help asks for one fixed context number.
    EXPECT_EQ(m_help.shown, std::vector<std::int32_t>{950});
    EXPECT_TRUE(m_messages.shown().empty());
    dlg->hide();
}

TEST_F(Dialogs, SampleRateFileValuesAreValidatedOnLoad)
{
    struct Case {
        const char* name;
        Bytes file;
        std::int32_t rate, buffer;
        bool option44;
        const char* text;
        int step;
    } cases[] = {
        {"44.1 kHz, 8192", Zyl::SampleRateFileBytes({44100, 8192}), 44100, 8192, true, " 8192", 2},
        {"unused rate", Zyl::SampleRateFileBytes({32000, 4096}), 48000, 4096, false, " 4096", 1},
        {"size off the grid", Zyl::SampleRateFileBytes({44100, 5000}), 44100, 32768, true, " 32768", 8},
        {"size too large", Zyl::SampleRateFileBytes({44100, 65536}), 44100, 32768, true, " 32768", 8},
        {"negative size", Zyl::SampleRateFileBytes({48000, -4096}), 48000, 32768, false, " 32768", 8},
        {"short file", Bytes{0x44, 0xAC, 0x00, 0x00}, 48000, 32768, false, " 32768", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(rateFile(), c.file);
        BufferSetting* dlg = load<BufferSetting>();
        EXPECT_EQ(Module1::SampleFrequency, c.rate);
        EXPECT_EQ(Module1::BufferSize, c.buffer);
        EXPECT_EQ(dlg->Option2()->isChecked(), c.option44);
        EXPECT_NE(dlg->Option1()->isChecked(), c.option44);
        EXPECT_EQ(dlg->Text1()->text(), c.text);
        EXPECT_EQ(dlg->Slider1()->value(), c.step);
    }
}

TEST_F(Dialogs, SampleRateRefusesAnUnusedRateWithoutWritingIt)
{
    BufferSetting* dlg = load<BufferSetting>();
    dlg->show();
    // A rate no option stands for, as other code might have left it.
    Module1::SampleFrequency = 32000;
    dlg->Command1()->click();
    EXPECT_EQ(m_messages.texts(), QStringList{"SampleRate must be set before closing"});
    EXPECT_EQ(m_messages.shown().front().title, Zyl::ApplicationTitle);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(QFile::exists(rateFile())) << "validated before it is written";

    dlg->Option1()->click();
    dlg->Command1()->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(ReadAll(rateFile()), Zyl::SampleRateFileBytes({48000, 32768}));

    // The hidden slider still sets the size in steps of 4096.
    dlg->Slider1()->setValue(3);
    EXPECT_EQ(Module1::BufferSize, 12288);
    EXPECT_EQ(dlg->Text1()->text(), " 12288");
}

TEST_F(Dialogs, SampleRateCloseBoxWritesAValidRateOnly)
{
    QPointer<BufferSetting> dlg = load<BufferSetting>();
    dlg->show();
    dlg->Option2()->click();
    dlg->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    // A valid rate is written with the current buffer size, 32768 from SetUp.
    EXPECT_EQ(ReadAll(rateFile()), Zyl::SampleRateFileBytes({44100, 32768}));

    // Loaded again: the file is read afresh.
    dlg = load<BufferSetting>();
    EXPECT_TRUE(dlg->Option2()->isChecked());
    dlg->show();
    // An invalid rate at the close box leaves the file as it was.
    Module1::SampleFrequency = 22050;
    dlg->close();
    EXPECT_EQ(ReadAll(rateFile()), Zyl::SampleRateFileBytes({44100, 32768}));
}

// --- axis-limits dialog ----------------------------------------------------

TEST(CoOrdinatesRanges, ListsSuitTheViewAndTheDownSampleFactor)
{
    struct Case {
        int view, factor;
        std::size_t count;
        const char* first;
        const char* last;
    } cases[] = {
        {1, 0, 4, "-1 ms -> 2 ms", "-2 ms -> 20 ms"},      {1, 1, 7, "-1 ms -> 2 ms", "-25 ms -> 1000 ms"},
        {1, 64, 4, "-2 ms -> 20 ms", "-25 ms -> 1000 ms"}, {1, -1, 0, nullptr, nullptr},
        {6, 1, 7, "-5 ms -> 20 ms", "-5 ms -> 1000 ms"},   {2, 1, 13, "2 Hz - 200 Hz", "1 KHz - 10 KHz"},
        {4, 64, 13, "2 Hz - 200 Hz", "1 KHz - 10 KHz"},    {12, 1, 13, "2 Hz - 200 Hz", "1 KHz - 10 KHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "view " << c.view << " factor " << c.factor);
        const auto list = CoOrdinates::RangesFor(c.view, c.factor);
        ASSERT_EQ(list.size(), c.count);
        if (c.count == 0)
            continue;
        EXPECT_STREQ(list.front().text, c.first);
        EXPECT_STREQ(list.back().text, c.last);
    }
    // Each item carries its bounds as numbers as well as its text. Item 2 of the time list spans
    // -50 to 50, and item 3 of the frequency list spans 20 to 20000.
    const auto ms = CoOrdinates::RangesFor(6, 1);
    EXPECT_EQ(ms[2].lower, -50);
    EXPECT_EQ(ms[2].upper, 50);
    const auto hz = CoOrdinates::RangesFor(2, 1);
    EXPECT_STREQ(hz[3].text, "20 Hz - 20 KHz");
    EXPECT_EQ(hz[3].lower, 20);
    EXPECT_EQ(hz[3].upper, 20000);
}

class AxisLimits : public Dialogs {
protected:
    // Makes w active under the caption before loading, because the dialog takes its target and
    // title when it is shown.
    CoOrdinates* open(TestWindow& w, const QString& caption = "C:\\m\\room.zyl")
    {
        MakeActive(w, caption);
        CoOrdinates* dlg = load<CoOrdinates>();
        dlg->show();
        return dlg;
    }
    void type(CoOrdinates* dlg, const QString& min, const QString& max)
    {
        dlg->Text1()->setText(min);
        dlg->Text2()->setText(max);
    }
};

TEST_F(AxisLimits, ShowsTheLimitsOfTheShownView)
{
    TestWindow w;
    w.showView(2, 20, 20000, -10, 90, -1);
    CoOrdinates* dlg = open(w);
    EXPECT_EQ(dlg->windowTitle(), "room.zyl - Graph Limits ");
    // The maximum shows with a leading space while "-10" has none, so a positive number seems to
    // take a space where the minus sign would go.
    EXPECT_EQ(dlg->Text1()->text(), "-10");
    EXPECT_EQ(dlg->Text2()->text(), " 90");
    EXPECT_EQ(dlg->Text1()->toolTip(), "Minimum level shown on graphics");
    EXPECT_EQ(dlg->Text2()->toolTip(), "Maximum level displayed on graphics");
    EXPECT_EQ(dlg->Command1()->text(), "Update");
    EXPECT_EQ(dlg->Command1()->toolTip(), "Update graph with new parameters");
    EXPECT_EQ(dlg->Command2()->text(), "Close");
    ASSERT_EQ(dlg->List1()->count(), 13);
    ASSERT_NE(dlg->List1()->currentItem(), nullptr);
    // The current item is the one whose bounds equal the record's X limits, 20 to 20000, and Log
    // is ticked because the record holds -1.
    EXPECT_EQ(dlg->List1()->currentItem()->text(), "20 Hz - 20 KHz");
    EXPECT_TRUE(dlg->LogBut()->isVisible());
    EXPECT_TRUE(dlg->LogBut()->isChecked());
    EXPECT_EQ(dlg->List1()->height(), dlg->height() / 4);
    Grab(dlg, "axis-limits");
    dlg->hide();

    // Limits no item has: nothing selected. The impulse view of a
    // low-frequency window: its four ranges, no "Log".
    w.showView(2, 30, 20000, -10, 90, 0);
    dlg->show();
    EXPECT_EQ(dlg->List1()->currentRow(), -1);
    EXPECT_TRUE(dlg->List1()->selectedItems().isEmpty());
    EXPECT_FALSE(dlg->LogBut()->isChecked());
    dlg->hide();
    // View 1 with factor 64 gives the four ranges, and -2 to 20 matches row 0.
    w.showView(1, -2, 20, -100, 100, 0, 64);
    dlg->show();
    ASSERT_EQ(dlg->List1()->count(), 4);
    EXPECT_EQ(dlg->List1()->item(0)->text(), "-2 ms -> 20 ms");
    EXPECT_EQ(dlg->List1()->currentRow(), 0);
    EXPECT_FALSE(dlg->LogBut()->isVisible());
    Grab(dlg, "axis-limits-impulse");
    dlg->hide();
}

TEST_F(AxisLimits, UpdateValidatesTheBoxesInOrder)
{
    // Cases run one after another on the same dialog.
    const QString range = "Numerical Input must be between -180 & 3000";
    struct Case {
        const char* min;
        const char* max;
        QString message; // empty: applied
        std::int32_t lowerY = 0, upperY = 0;
    } cases[] = {
        {"-180", "3000", {}, -180, 3000},
        {"12.5", "13.5", {}, 12, 14},
        {" 20 ", "\t80 ", {}, 20, 80},
        {"-0.5", "1e2", {}, 0, 100},
        {"70", "70", "Maximum must be larger than minimum"},
        {"12.4", "12.5", "Maximum must be larger than minimum"},
        {"80", "20", "Maximum must be larger than minimum"},
        {"-181", "10", range},
        {"0", "3001", range},
        {"0", "40000", range},
        {"-40000", "10", range},
        {"", "", "Maximum Must have numerical input"},
        {"10", "ten", "Maximum Must have numerical input"},
        {"abc", "40000", "Minimum must have numerical input"},
        {"1,5", "10", "Minimum must have numerical input"},
        {"nan", "10", "Minimum must have numerical input"},
        {"10", "inf", "Maximum Must have numerical input"},
    };
    TestWindow w;
    w.showView(2, 20, 20000, -10, 90, 0);
    CoOrdinates* dlg = open(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "min '" << c.min << "' max '" << c.max << "'");
        // An accepted case rewrites the record, so the view is reset before each case.
        w.showView(2, 20, 20000, -10, 90, 0);
        w.limits.reset();
        w.refreshGraph = 0;
        m_messages.clear();
        type(dlg, c.min, c.max);
        dlg->Command1()->click();
        EXPECT_TRUE(dlg->isVisible());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m_messages.shown().empty());
            ASSERT_TRUE(w.limits.has_value());
            EXPECT_EQ(w.limits->lowerY, c.lowerY);
            EXPECT_EQ(w.limits->upperY, c.upperY);
            EXPECT_EQ(w.refreshGraph, 1);
            // The boxes now show what the window holds.
            EXPECT_EQ(dlg->Text1()->text().trimmed(), QString::number(c.lowerY));
        } else {
            EXPECT_EQ(m_messages.texts(), QStringList{c.message});
            EXPECT_EQ(m_messages.shown().front().title, "ZYL5.xxx");
            EXPECT_EQ(m_messages.shown().front().icon, Zyl::MsgIcon::Critical);
            // A ',' for the decimal point is said below the message.
            EXPECT_EQ(m_messages.shown().front().detail.contains(QLatin1String("The decimal point is '.'")),
                      QByteArray(c.min).contains(',') && c.message.startsWith(QLatin1String("Minimum")));
            EXPECT_FALSE(w.limits.has_value()) << "the window is not touched";
            EXPECT_EQ(w.refreshGraph, 0);
            // What the user typed stays for correcting.
            EXPECT_EQ(dlg->Text1()->text(), c.min);
            EXPECT_EQ(dlg->Text2()->text(), c.max);
        }
    }
    dlg->hide();
}

TEST_F(AxisLimits, UpdateAppliesThePickedRangeAndLogToTheWindowItWasOpenedFor)
{
    TestWindow a, b;
    a.showView(2, 20, 20000, -10, 90, 0);
    b.showView(2, 20, 200, 0, 50, 0);
    CoOrdinates* dlg = open(a);
    // Row 8 spans 10 to 1000, and those become lowerX and upperX.
    dlg->List1()->setCurrentRow(8); // "10 Hz - 1 KHz"
    dlg->LogBut()->click();
    type(dlg, "-20", "100");
    // A repaint, or another window becoming active, keeps the edits and
    // the target.
    dlg->repaint();
    // Making b active after opening must not move the dialog away from a.
    MakeActive(b, "/m/b.zyl");
    EXPECT_EQ(dlg->Text1()->text(), "-20");
    EXPECT_EQ(dlg->List1()->currentRow(), 8);
    dlg->Command1()->click();
    ASSERT_TRUE(a.limits.has_value());
    EXPECT_EQ(a.limits->lowerX, 10);
    EXPECT_EQ(a.limits->upperX, 1000);
    EXPECT_EQ(a.limits->lowerY, -20);
    EXPECT_EQ(a.limits->upperY, 100);
    EXPECT_TRUE(a.limits->log);
    EXPECT_FALSE(b.limits.has_value());
    EXPECT_EQ(b.refreshGraph + b.loadGraphics, 0);

    // Unticking clears the flag; on a view without "Log" the flag keeps
    // its last value.
    dlg->LogBut()->click();
    dlg->Command1()->click();
    EXPECT_FALSE(a.limits->log);

    // Close: hidden, redrawn, focus to the plot; shown again it belongs to
    // the window active now.
    dlg->Command2()->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->isUnloaded());
    EXPECT_EQ(a.loadGraphics, 1);
    EXPECT_EQ(a.focus, 1);
    dlg->show();
    EXPECT_EQ(dlg->target(), static_cast<GraphWindow*>(&b));
    EXPECT_EQ(dlg->windowTitle(), "b.zyl - Graph Limits ");
    EXPECT_EQ(dlg->List1()->currentItem()->text(), "20 Hz - 200 Hz");
    dlg->hide();
}

TEST_F(AxisLimits, WaterfallsRedrawThroughLoadGraphics)
{
    struct Case {
        int view;
        int load, refresh;
    } cases[] = {{11, 1, 0}, {12, 1, 0}, {1, 0, 1}, {6, 0, 1}, {10, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        TestWindow w;
        w.showView(c.view, 20, 20000, 0, 50);
        CoOrdinates* dlg = open(w);
        type(dlg, "0", "60");
        dlg->Command1()->click();
        EXPECT_TRUE(w.limits.has_value());
        EXPECT_EQ(w.loadGraphics, c.load);
        EXPECT_EQ(w.refreshGraph, c.refresh);
        dlg->hide();
        // Deleting it here nulls the fixture's QPointer, so TearDown skips it.
        delete dlg;
    }
}

TEST_F(AxisLimits, DoesNothingWithoutItsWindow)
{
    auto w = std::make_unique<TestWindow>();
    w->showView(2, 20, 20000, -10, 90);
    CoOrdinates* dlg = open(*w);
    // The dialog hides when its window goes. Both buttons then do nothing and show no message.
    w.reset();
    EXPECT_FALSE(dlg->isVisible()) << "hides when its window goes";
    dlg->Command1()->click();
    dlg->Command2()->click();
    EXPECT_TRUE(m_messages.shown().empty());
}

TEST_F(AxisLimits, SetsTheLimitsOfAMeasurementWindow)
{
    // Adding a real window changes the program-wide count, so it is saved and restored at the end.
    const std::int32_t count = Module1::MeasurementWindowCount;
    QPointer<MainGraph> graph = MainGraph::AddMeasurementWindow(nullptr);
    graph->SetUpGraphics();
    graph->GraphShown() = 2;
    graph->SetAxisLimits(20, 20000, 0, 100, false);
    Module1::ActiveMeasurementWindow.set(graph, graph.data());
    Module1::ActiveWindowCaption = "/m/new.zyl";
    CoOrdinates* dlg = load<CoOrdinates>();
    dlg->show();
    ASSERT_NE(dlg->List1()->currentItem(), nullptr);
    EXPECT_EQ(dlg->List1()->currentItem()->text(), "20 Hz - 20 KHz");
    // Row 4 spans 200 to 2000. The tick is stored in the window as -1.
    dlg->List1()->setCurrentRow(4); // "200 Hz - 2 KHz"
    dlg->LogBut()->click();
    type(dlg, "-30", "120");
    dlg->Command1()->click();
    EXPECT_TRUE(m_messages.shown().empty());
    EXPECT_EQ(graph->LowerX(), 200);
    EXPECT_EQ(graph->UpperX(), 2000);
    EXPECT_EQ(graph->LowerY(), -30);
    EXPECT_EQ(graph->UpperY(), 120);
    EXPECT_EQ(graph->GetLog(), -1);
    dlg->Command2()->click();
    graph->closeWithoutQuestion();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the posted deletion the QPointer may already be null, and deleting null does nothing.
    delete graph.data();
    Module1::MeasurementWindowCount = count;
}

} // namespace
