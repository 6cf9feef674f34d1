// Copy, print and the three exports of a measurement window.

#include "document/Axes.h"
#include "display/Exports.h"
#include "ui/OutputCommands.h"
#include "display/ShownView.h"
#include "display/ShownViewPicture.h"
#include "display/ui/DataExport.h"
#include "document/CalibrationFile.h"
#include "document/CurveSets.h"
#include "document/MeasurementDocument.h"
#include "document/Messages.h"
#include "document/Module1State.h"

#include <gtest/gtest.h>

#include "support/DialogSeam.h"
#include "support/FailingDisk.h"
#include "support/QtTestApp.h"
#include "support/ReadOnlyMount.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Zyl;
using Kind = RecordingSurface::Kind;
using Item = RecordingSurface::Item;

// The Qt test application is set up during static initialization, before any test body runs; the
// pointer is never read afterwards, hence [[maybe_unused]].
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_output", ZylTest::AtExit::Delete);

// Gives the whole file as bytes, or an empty string when it cannot be opened, so a missing file
// and an empty one compare the same.
std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    // The length is passed explicitly so that zero bytes, such as the silence of a PCM export, are
    // kept and do not end the string.
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Truncate makes the new content replace any longer old file entirely. ASSERT_TRUE here only
// returns from this helper, not from the test that called it.
void WriteFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Splits on CR LF only. A last piece with no CR LF is kept with a "<no CR LF>" marker, so an
// unterminated row fails an equality check: "a\r\nb" gives {"a", "b<no CR LF>"}, "a\r\n" gives
// {"a"}, and "" gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(start, end - start));
        // Steps over both bytes of the CR LF before searching for the next line end.
        start = end + 2;
    }
    return out;
}

// A chooser that answers with a fixed path and remembers what it was asked.
struct Chooser {
    // The default empty answer plays a cancelled file dialog, as the cancel tests use it.
    explicit Chooser(QString answer = QString()) : path(std::move(answer)) {}
    QString path;
    QString title, preset, filter;
    int calls = 0;
    // The returned function captures this, so the Chooser must outlive every call to it. Only the
    // last call's title, preset and filter are kept; calls counts them all.
    SaveFileChooser fn()
    {
        return [this](const QString& t, const QString& p, const QString& f) {
            ++calls;
            title = t;
            preset = p;
            filter = f;
            return path;
        };
    }
};

// A full-range two-channel measurement at 48 kHz: both channels a Dirac at
// the acquisition's 50 ms peak, the system one sample later, so the
// transfer function is flat with the phase of a one-sample delay.
std::unique_ptr<MeasurementDocument> Measurement()
{
    // The export tests below build on this document; TwoChannel is what the transfer-function
    // export requires, and a dsf of 64 is what makes it a low-frequency window.
    auto doc = std::make_unique<MeasurementDocument>();
    doc->SetSampleFrequency(48000);
    doc->SetDownSampleFactor(1);
    doc->FormConfig.TwoChannel = 1;
    doc->ReferenceSamples[2400] = 30000;
    doc->SystemSamples[2401] = 30000;
    return doc;
}

// ---- raw impulse ----------------------------------------------------------

TEST(ImpulsePcm, BytesAreTheSystemChannelThenSilence)
{
    // Only samples 0, 1 and 262144 are non-zero, so each expected byte below comes from one of
    // them.
    std::vector<std::int16_t> samples(MeasurementDocument::SampleCount, 0);
    samples[0] = 0x1234;
    samples[1] = -2; // 0xFFFE
    samples[262144] = -32768;
    const Bytes b = ImpulsePcmBytes(samples);
    // 1048578 bytes is 524289 samples of two bytes each.
    ASSERT_EQ(b.size(), 1048578u);
    // Little-endian: 0x1234 is written as 0x34 then 0x12, and -2 (0xFFFE) as 0xFE then 0xFF.
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(b[2], 0xFE);
    EXPECT_EQ(b[3], 0xFF);
    // -32768 is 0x8000, so byte 524288 is 0x00 and byte 524289 is 0x80.
    EXPECT_EQ(b[2 * 262144], 0x00);
    EXPECT_EQ(b[2 * 262144 + 1], 0x80);
    // Every byte after sample 262144 must be zero.
    for (std::size_t i = 2 * 262145; i < b.size(); ++i)
        ASSERT_EQ(b[i], 0) << "byte " << i;
}

// A dsf of 64 is refused before any file dialog opens, which is why the chooser is never called;
// exactly one critical message is shown.
TEST(ImpulsePcm, RefusedForLowFrequencyWindows)
{
    RecordingMessages messages;
    auto doc = Measurement();
    doc->SetDownSampleFactor(64);
    Chooser chooser;
    EXPECT_EQ(ExportImpulsePcm(*doc, chooser.fn()), ExportResult::Refused);
    EXPECT_EQ(chooser.calls, 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "Export of impulse response can only be done with full range files");
    EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Critical);
    // The title here is pinned separately from the ApplicationTitle of the success notice and from
    // the shorter one of the transfer-function question.
    EXPECT_EQ(messages.shown()[0].title, "ZYL5.xxx");
}

// A new file is written with no preset name; the filter is given as "description|pattern".
TEST(ImpulsePcm, NewFileDialogAndNotice)
{
    QTemporaryDir dir;
    RecordingMessages messages;
    auto doc = Measurement();
    Chooser chooser{dir.filePath("impulse.pcm")};
    EXPECT_EQ(ExportImpulsePcm(*doc, chooser.fn()), ExportResult::Written);
    EXPECT_EQ(chooser.title, "Export Impulse As *.pcm");
    EXPECT_EQ(chooser.preset, "");
    EXPECT_EQ(chooser.filter, "pcm files (*.pcm)|*.pcm");
    const std::string bytes = ReadAll(chooser.path);
    ASSERT_EQ(bytes.size(), 1048578u);
    // The system channel's Dirac at sample 2401 lands at bytes 4802 and 4803, low byte first.
    EXPECT_EQ(static_cast<unsigned char>(bytes[2 * 2401]), 0x30); // 30000 = 0x7530
    EXPECT_EQ(static_cast<unsigned char>(bytes[2 * 2401 + 1]), 0x75);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "16 bit mono *.pcm file was successfully created; Sample Frequency = 48000 Hz");
    EXPECT_EQ(messages.shown()[0].title, ApplicationTitle);
}

// The question on an existing, longer file; only Yes replaces it, and the
// replacement keeps nothing of the old file's tail.
TEST(ImpulsePcm, OverwriteQuestionAndNoStaleTail)
{
    // Each case pairs the answer to the overwrite question with whether the file must be replaced.
    struct Case {
        MsgAnswer answer;
        bool replaced;
    };
    // Only Yes replaces the file; No and Cancel must leave the old bytes untouched.
    for (const Case c : {Case{MsgAnswer::Yes, true}, Case{MsgAnswer::No, false}, Case{MsgAnswer::Cancel, false}}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.pcm");
        // The old file is 5000 bytes longer than an export and filled with 0x7f. A replacement
        // that did not truncate would leave 0x7f bytes past byte 1048578.
        const std::string old(1048578 + 5000, '\x7f');
        WriteFile(path, old);
        RecordingMessages messages;
        messages.answer(c.answer);
        auto doc = Measurement();
        Chooser chooser{path};
        ExportImpulsePcm(*doc, chooser.fn());
        // At least one message is expected, since after Yes the success notice follows the
        // question.
        ASSERT_GE(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, path + " Already Exists, Overwrite ?");
        EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Warning);
        EXPECT_EQ(messages.shown()[0].title, "ZYL5.xxx");
        EXPECT_EQ(messages.shown()[0].buttons, MsgButtons::YesNoCancel);
        const std::string now = ReadAll(path);
        if (c.replaced) {
            EXPECT_EQ(now.size(), 1048578u);
            EXPECT_EQ(now.find('\x7f'), std::string::npos);
        } else {
            EXPECT_EQ(now, old);
        }
    }
}

// An empty path from the chooser counts as cancelled: the result is Cancelled and no message
// appears.
TEST(ImpulsePcm, CancelledDialogWritesNothing)
{
    RecordingMessages messages;
    auto doc = Measurement();
    Chooser chooser; // empty path: cancelled
    EXPECT_EQ(ExportImpulsePcm(*doc, chooser.fn()), ExportResult::Cancelled);
    EXPECT_TRUE(messages.shown().empty());
}

// ---- transfer function ------------------------------------------------------

TEST(TransferFunction, TransformOrder)
{
    // Each row gives rate, down-sampling factor, gate in ms and the expected order. The rows show
    // the order never below 10 or above 16, and a down-sampled window gets 0.
    struct Case {
        std::int32_t rate, dsf;
        float gateMs;
        int order;
    } cases[] = {
        {44100, 1, 500.0f, 16},  // span 35280
        {48000, 1, 500.0f, 16},  // span 38400
        {48000, 1, 5.0f, 12},    // span 2760
        {48000, 1, 0.0f, 12},    // span 2400
        {44100, 1, -33.0f, 10},  // span 22: never below 10
        {48000, 1, 2000.0f, 16}, // would be 17: kept within the columns
        {48000, 64, 500.0f, 0},
    };
    // The rate and gate are streamed so a failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(BodeTransformOrder(c.rate, c.dsf, c.gateMs), c.order) << c.rate << " " << c.gateMs;
}

// Each buffer has 32769 entries, half of a 65536-point transform plus one. That is the most an
// order-16 export fills. spans() only views these vectors, so a Columns must outlive the export it
// is passed to.
struct Columns {
    std::vector<float> f = std::vector<float>(32769), m = std::vector<float>(32769), p = std::vector<float>(32769),
                       rx = std::vector<float>(32769), ry = std::vector<float>(32769);
    BodeExportColumns spans() { return {f, m, p, rx, ry}; }
};

TEST(TransferFunction, FileOfADelayedDirac)
{
    QTemporaryDir dir;
    RecordingMessages messages;
    auto doc = Measurement();
    Columns columns;
    Chooser chooser{dir.filePath("BodeResponse.txt")};
    // Success shows no message; only refusals and questions go through the message box.
    EXPECT_EQ(ExportTransferFunction(*doc, 500.0f, 4, chooser.fn(), columns.spans()), ExportResult::Written);
    EXPECT_EQ(chooser.title, "Export Bode Response (MLSSA)");
    EXPECT_EQ(chooser.preset, "BodeResponse.txt");
    EXPECT_EQ(chooser.filter, "Text files (*.txt)|*.txt");
    EXPECT_TRUE(messages.shown().empty());

    // 2 header lines plus 32768 data rows, one per bin from 0 to 32767, so the 32769th column
    // entry gets no row.
    const std::vector<std::string> lines = Lines(ReadAll(chooser.path));
    ASSERT_EQ(lines.size(), 2u + 32768u);
    // Both header lines are padded with spaces to fixed widths, 71 and 43 characters, which the
    // size checks pin.
    EXPECT_EQ(lines[0], "Transfer Function Bode Plot -dBV vs Frequency" + std::string(26, ' '));
    EXPECT_EQ(lines[0].size(), 71u);
    EXPECT_EQ(lines[1], "\"Hz\"    \"Mag (dB)\"    \"Deg\"" + std::string(16, ' '));
    EXPECT_EQ(lines[1].size(), 43u);
    // Bin i of 65536 at 48 kHz; one sample of delay is -360 i / 65536 deg.
    EXPECT_EQ(lines[2], "0.000,  0.000,  0.000");
    EXPECT_EQ(lines[3], "0.732,  0.000,  -0.005");
    EXPECT_EQ(lines[2 + 16384], "12000.000,  0.000,  -90.000");
    EXPECT_EQ(lines.back(), "23999.268,  0.000,  -179.995");
    // The columns keep what was written.
    EXPECT_FLOAT_EQ(columns.f[16384], 12000.0f);
}

// Both a one-channel and a low-frequency measurement get the same critical refusal before the
// chooser is asked.
TEST(TransferFunction, RefusedUnlessTwoChannelFullRange)
{
    struct Case {
        const char* name;
        std::int32_t twoChannel, dsf;
    } cases[] = {{"one channel", 0, 1}, {"low frequency", 1, 64}};
    for (const Case& c : cases) {
        RecordingMessages messages;
        auto doc = Measurement();
        doc->FormConfig.TwoChannel = c.twoChannel;
        doc->SetDownSampleFactor(c.dsf);
        Columns columns;
        Chooser chooser;
        EXPECT_EQ(ExportTransferFunction(*doc, 500.0f, 4, chooser.fn(), columns.spans()), ExportResult::Refused)
            << c.name;
        EXPECT_EQ(chooser.calls, 0) << c.name;
        ASSERT_EQ(messages.shown().size(), 1u) << c.name;
        EXPECT_EQ(messages.shown()[0].text, "Only two channel Full Range measurements may be exported in this format");
        EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Critical);
        EXPECT_EQ(messages.shown()[0].title, "ZYL5.xxx");
    }
}

// This export asks Yes/No without Cancel, under a different title from the impulse export's
// question.
TEST(TransferFunction, OverwriteAskedYesNo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BodeResponse.txt");
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        WriteFile(path, "old");
        RecordingMessages messages;
        messages.answer(answer);
        auto doc = Measurement();
        Columns columns;
        Chooser chooser{path};
        ExportTransferFunction(*doc, 500.0f, 4, chooser.fn(), columns.spans());
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, path + " Already Exists, Overwrite ?");
        EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Warning);
        EXPECT_EQ(messages.shown()[0].title, "ZYL5.x");
        EXPECT_EQ(messages.shown()[0].buttons, MsgButtons::YesNo);
        // The old content must survive exactly when the answer is No.
        EXPECT_EQ(ReadAll(path) == "old", answer == MsgAnswer::No);
    }
}

// A comma-decimal locale must change neither the decimal point nor the
// field separator of the rows (the C library's locale is the one printf
// follows; it is switched when the system has a German locale).
TEST(TransferFunction, RowsIgnoreTheLocale)
{
    // Both Qt's default locale and the C library's numeric locale are saved first. They are
    // restored before any skip, so later tests never inherit the German settings.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The name is copied into a std::string because the next setlocale call may overwrite the
    // buffer the returned pointer refers to.
    const std::string oldC = std::setlocale(LC_NUMERIC, nullptr);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(BodeRowText(1000.0f, -3.25f, 45.0f), "1000.000,  -3.250,  45.000");
    // Three decimals each way: -0.0001 prints as "0.000" without a minus sign, and -179.9996
    // rounds to "-180.000".
    EXPECT_EQ(BodeRowText(12345.5f, -0.0001f, -179.9996f), "12345.500,  0.000,  -180.000");
    std::setlocale(LC_NUMERIC, oldC.c_str());
    QLocale::setDefault(previous);
    if (!german)
        GTEST_SKIP() << "no de_DE.UTF-8 locale here: only Qt's default locale was switched";
}

// ---- curve text ------------------------------------------------------------------

TEST(CurveText, TitleLineAndPoints)
{
    // The expected text shows the format. A title line of a comma and the title in quotes, with
    // inner quotes left as they are. X values quoted in shortest form ("20000", "0.5"). Levels
    // unquoted with the leading zero dropped (-.25, .125), and whole numbers without a point (3).
    CurveRecord c;
    c.Title = "Mic \"A\"";
    c.PointCount = 3;
    c.X[0] = 20.5f;
    c.Level[0] = -0.25f;
    c.X[1] = 0.5f;
    c.Level[1] = 3.0f;
    c.X[2] = 20000.0f;
    c.Level[2] = 0.125f;
    // X[3] lies past the point count of 3, so it must not be written.
    c.X[3] = 99.0f; // past the point count
    EXPECT_EQ(CurveExportText(c), ",\"Mic \"A\"\"\r\n\"20.5\",-.25\r\n\"0.5\",3\r\n\"20000\",.125\r\n");

    // A default record gives only the title line with an empty title.
    CurveRecord empty;
    EXPECT_EQ(CurveExportText(empty), ",\"\"\r\n");
    // A count of 5000 is clamped to CurvePointCapacity: one title line plus one line per stored
    // point.
    empty.PointCount = 5000; // a damaged count reads no further than the arrays
    EXPECT_EQ(Lines(CurveExportText(empty)).size(), 1u + CurvePointCapacity);
}

// ---- DataExport ------------------------------------------------------------------------

class DataExportTest : public ::testing::Test {
protected:
    // The file question is answered from the statics because the lambda has no captures. s_calls
    // is reset so each test counts only its own questions.
    void SetUp() override
    {
        s_path = m_dir.filePath("curve.txt");
        s_calls = 0;
        Zyl::Dialogs().file = [](const Zyl::FileQuestion&) {
            ++s_calls;
            return s_path;
        };
        // ExportCurves is shared module state, so it is cleared here and again in TearDown to keep
        // one test's curves out of the next.
        Module1::ClearCurveRecords(Module1::ExportCurves, 10);
        // The dialog title takes the caption's file name without its folder, followed by entry 0's
        // title: "Data Export-Test 1.zyl Linear".
        Module1::ActiveWindowCaption = QStringLiteral("/data/room/Test 1.zyl");
    }
    void TearDown() override { Module1::ClearCurveRecords(Module1::ExportCurves, 10); }
    // Entries 0 to count each carry the count and their own slot; entry 0 holds the set's title.
    // Curve k gets the points (100k, -1.5) and (200k, k). For k = 2 that is (200, -1.5) and (400,
    // 2), the rows the write test expects.
    static void fill(int count)
    {
        ShownCurveSet& set = Module1::ExportCurves;
        set[0].Title = "Linear";
        for (int k = 0; k <= count; ++k) {
            set[static_cast<std::size_t>(k)].CurveCount = count;
            set[static_cast<std::size_t>(k)].Slot = k;
        }
        for (int k = 1; k <= count; ++k) {
            CurveRecord& c = set[static_cast<std::size_t>(k)];
            c.Title = "Curve " + std::to_string(k);
            c.PointCount = 2;
            c.X[0] = 100.0f * static_cast<float>(k);
            c.Level[0] = -1.5f;
            c.X[1] = 200.0f * static_cast<float>(k);
            c.Level[1] = static_cast<float>(k);
        }
    }
    // Only buttons 1 to 8 exist, so the result lists which of those are shown.
    static std::vector<int> visibleOptions(const DataExport& dialog)
    {
        std::vector<int> out;
        for (int k = 1; k <= 8; ++k)
            if (!dialog.option(k)->isHidden())
                out.push_back(k);
        return out;
    }

    QTemporaryDir m_dir;
    ZylTest::DialogSeamGuard m_dialogs;
    static QString s_path;
    static int s_calls;
};
// Out-of-class definitions of the statics the file question reads.
QString DataExportTest::s_path;
int DataExportTest::s_calls = 0;

// Three curves give three buttons. Nine curves still give eight, because buttons stop at eight. A
// new show() rebuilds the buttons from the current set.
TEST_F(DataExportTest, OneButtonPerCurveUpToEight)
{
    DataExport dialog;
    fill(3);
    dialog.show();
    EXPECT_EQ(visibleOptions(dialog), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dialog.option(2)->text(), "Curve 2");
    EXPECT_EQ(dialog.windowTitle(), "Data Export-Test 1.zyl Linear");
    dialog.Close_Click();
    EXPECT_TRUE(dialog.isHidden());

    fill(9);
    dialog.show();
    EXPECT_EQ(visibleOptions(dialog), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The 5000-byte file is replaced without any question and with no tail left. The dialog stays
// visible after writing.
TEST_F(DataExportTest, WritesTheChosenCurveReplacingWithoutAsking)
{
    RecordingMessages messages;
    WriteFile(s_path, std::string(5000, 'x'));
    DataExport dialog;
    fill(3);
    dialog.show();
    dialog.option(2)->click();
    EXPECT_EQ(dialog.chosenCurve(), 2);
    EXPECT_TRUE(dialog.Command1_Click());
    EXPECT_EQ(ReadAll(s_path), ",\"Curve 2\"\r\n\"200\",-1.5\r\n\"400\",2\r\n");
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(dialog.isVisible()); // stays open for the next export
}

// OK before a choice writes nothing and says so, and a new showing never
// keeps the choice of the one before.
TEST_F(DataExportTest, NoChoiceNoFileAndNoCarryOver)
{
    // No file question is asked before a curve is chosen, so s_calls stays 0 and no file is
    // created.
    RecordingMessages messages;
    DataExport dialog;
    fill(3);
    dialog.show();
    EXPECT_FALSE(dialog.Command1_Click());
    EXPECT_EQ(s_calls, 0);
    EXPECT_FALSE(QFile::exists(s_path));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "Choose the curve to export first");

    // Curve 3 is chosen and the dialog closed, then a one-curve set is loaded. The next showing
    // must drop the old choice, and OK must warn again without asking for a file.
    dialog.option(3)->click();
    dialog.Close_Click();
    fill(1); // another window's set, with one curve
    dialog.show();
    EXPECT_EQ(dialog.chosenCurve(), 0);
    EXPECT_FALSE(dialog.option(3)->isChecked());
    EXPECT_FALSE(dialog.Command1_Click());
    EXPECT_EQ(s_calls, 0);
    EXPECT_EQ(messages.shown().size(), 2u);
}

// An empty s_path plays a cancelled file dialog: the question is asked once, then nothing is
// written and nothing is said.
TEST_F(DataExportTest, CancelledDialogWritesNothingSilently)
{
    RecordingMessages messages;
    s_path.clear();
    DataExport dialog;
    fill(2);
    dialog.show();
    dialog.option(1)->click();
    EXPECT_FALSE(dialog.Command1_Click());
    EXPECT_EQ(s_calls, 1);
    EXPECT_TRUE(messages.shown().empty());
}

// ---- the picture -------------------------------------------------------------------------

// A window showing the linear view with two curves and its information
// lines.
std::unique_ptr<MeasurementDocument> ShownLinearView()
{
    // 200 points from 20 Hz in 100 Hz steps (up to 19920 Hz), levels 85 dB ± 10 dB. The second
    // curve is the same buffer 6 dB lower. The gate time and the "Hanning" window name give the
    // picture's gate captions.
    auto doc = Measurement();
    SetUpGraphics(doc->ViewRecords, doc->ShownViewRecord, RT60Mode);
    doc->GraphShown = LinearView;
    CurveBufferRecord buffer;
    buffer.PointCount = 200;
    for (int i = 0; i < 200; ++i) {
        buffer.X[static_cast<std::size_t>(i)] = 20.0f + 100.0f * static_cast<float>(i);
        buffer.Level[static_cast<std::size_t>(i)] = 85.0f + 10.0f * std::sin(static_cast<float>(i) / 15.0f);
    }
    buffer.GateTime = 5.0f;
    Module1::AddCurve(doc->LinearCurves, buffer, "Speaker left", "Hanning");
    for (float& l : buffer.Level)
        l -= 6.0f;
    Module1::AddCurve(doc->LinearCurves, buffer, "Speaker right", "Hanning");
    // This fills the shown set and record from the linear curves, which is what the picture draws
    // from.
    LoadShownView(doc->ViewRecords, doc->ShownViewRecord, LinearView, doc->LinearCurves, doc->ShownCurves);
    for (int i = 0; i < MeasurementDocument::InfoLineCount; ++i)
        doc->FormInfo[static_cast<std::size_t>(i)] = "Info line " + std::to_string(i);
    return doc;
}

TEST(Picture, LayoutOfTheShownView)
{
    auto doc = ShownLinearView();
    // A copy is taken before drawing so the checks at the end can show the picture leaves the
    // screen record's scale and grid unchanged.
    const ViewRecord before = doc->ShownViewRecord;
    RecordingSurface surface;
    DrawShownViewPicture(surface, *doc, DefaultColourTable());

    // White plot square 0..1200; nothing is filled in the strip.
    const std::vector<Item> rects = surface.itemsOf(Kind::Rectangle);
    ASSERT_FALSE(rects.empty());
    // The first rectangle is the white plot square. No rectangle reaches past x 1201, so the strip
    // to its right is never filled.
    EXPECT_EQ(rects[0].points, (std::vector<QPoint>{{0, 0}, {1200, 1200}}));
    EXPECT_EQ(rects[0].colour, kWhite);
    for (const Item& r : rects)
        EXPECT_LE(r.points[1].x(), 1201);

    for (int i = 0; i <= 10; ++i) {
        const Item* line = surface.findText("Info line " + std::to_string(i));
        ASSERT_NE(line, nullptr) << i;
        EXPECT_EQ(line->points[0], QPoint(1210, 220 + 50 * i));
        EXPECT_EQ(line->font.height, 30);
    }
    const Item* web = surface.findText(PictureWebCaption);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->points[0], QPoint(800, 1160));
    const Item* second = surface.findText("Speaker right");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->points[0], QPoint(100, 35));
    EXPECT_EQ(second->font.height, 25);
    const Item* gate = surface.findText("Gate Window:Hanning");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->points[0], QPoint(900, 30));
    EXPECT_NE(surface.findText("Gate Time: 5 ms"), nullptr);
    // One polyline per curve, two in all.
    EXPECT_EQ(surface.itemsOf(Kind::Polyline).size(), 2u);

    // The window's record keeps the screen drawing's state.
    EXPECT_EQ(doc->ShownViewRecord.XScale, before.XScale);
    EXPECT_EQ(doc->ShownViewRecord.YGridLast, before.YGridLast);
}

TEST(Picture, LogAxisMinorLinesDotted)
{
    auto doc = ShownLinearView();
    // Turns on the logarithmic x axis of the shown record.
    doc->ShownViewRecord.LogX = -1;
    RecordingSurface surface;
    DrawShownViewPicture(surface, *doc, DefaultColourTable());
    int dotted = 0;
    for (const Item& l : surface.itemsOf(Kind::Line))
        dotted += l.style == LineStyle::Dot;
    // Eight minor lines per decade over two full decades gives 16, a lower bound for the 20 Hz to
    // 20 kHz span.
    EXPECT_GE(dotted, 16); // 20..20000: eight per decade
}

TEST(Picture, WaterfallGetsItsDrawingThenTheInformationLines)
{
    auto doc = ShownLinearView();
    doc->GraphShown = LowFrequencyWaterfallView;
    RecordingSurface surface;
    int drawnView = 0;
    // The callback draws the waterfall first, so its text is the first item. The information lines
    // still follow, but the linear view's gate captions are not drawn.
    DrawShownViewPicture(surface, *doc, DefaultColourTable(), [&](PlotSurface& s, int view) {
        drawnView = view;
        s.drawText(QPoint(10, 10), "waterfall", kBlack, kFrameFont);
    });
    EXPECT_EQ(drawnView, LowFrequencyWaterfallView);
    ASSERT_FALSE(surface.items().empty());
    EXPECT_EQ(surface.items().front().text, "waterfall");
    EXPECT_NE(surface.findText("Info line 10"), nullptr);
    EXPECT_EQ(surface.findText("Gate Window:Hanning"), nullptr);
}

// Dark pixels in a region of an image of the picture (the text and lines
// that were played into it).
int DarkPixels(const QImage& image, const QRect& region)
{
    // QRect's right() and bottom() are inclusive, so QRect(1210, 220, 150, 30) covers x 1210–1359
    // and y 220–249.
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

// Where ZYL_KEEP_OUTPUT names a folder, the printed PDF, its page as PNG
// and the clipboard's bitmap are left there for a look.
QString KeepFolder()
{
    // Empty when the variable is unset, in which case nothing is kept.
    return qEnvironmentVariable("ZYL_KEEP_OUTPUT");
}

TEST(Copy, ClipboardHoldsSvgAndBitmap)
{
    auto doc = ShownLinearView();
    // Cleared first, so the mime data read back can only come from this copy.
    QGuiApplication::clipboard()->clear();
    CopyShownViewToClipboard(*doc, DefaultColourTable());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(SvgMimeType));
    const QByteArray svg = data->data(SvgMimeType);
    EXPECT_TRUE(svg.contains("<svg"));
    // 1600 × 1200 is the 1200-pixel plot square plus the 400-pixel strip beside it; the bitmap
    // below has the same size.
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 1600 1200\""));
    EXPECT_TRUE(svg.contains("Info line 10"));
    EXPECT_TRUE(svg.contains("Gate Window:Hanning"));

    ASSERT_TRUE(data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    ASSERT_EQ(image.size(), QSize(1600, 1200));
    // Text of the information strip, the plot frame's left edge, and an
    // empty corner of the strip.
    EXPECT_GT(DarkPixels(image, QRect(1210, 220, 150, 30)), 20);
    // A one-pixel column at the frame's left edge, 100 pixels tall, must be more than 90% dark.
    EXPECT_GT(DarkPixels(image, QRect(doc->ShownViewRecord.PlotLeft, 400, 1, 100)), 90);
    EXPECT_EQ(DarkPixels(image, QRect(1300, 1000, 250, 150)), 0);
    if (!KeepFolder().isEmpty()) {
        image.save(QDir(KeepFolder()).filePath("clipboard.png"));
        QFile file(QDir(KeepFolder()).filePath("clipboard.svg"));
        if (file.open(QIODevice::WriteOnly))
            file.write(svg);
    }
}

// ---- printing ------------------------------------------------------------------------------

PrinterSetup PdfTo(const QString& path)
{
    // Sends the job to a PDF file and answers true to go ahead. Portrait is set on purpose, so the
    // landscape check below proves the job turns the page itself.
    return [path](PrintJob& job) {
        job.pdfFile = path;
        job.printer.setPageOrientation(QPageLayout::Portrait); // the job turns it
        return true;
    };
}

TEST(Print, LandscapePageWithThePictureInTheMiddle)
{
    QTemporaryDir dir;
    // With ZYL_KEEP_OUTPUT set, the PDF and its rendered page go there instead of the temporary
    // folder.
    const QString folder = KeepFolder().isEmpty() ? dir.path() : KeepFolder();
    const QString pdf = QDir(folder).filePath("print.pdf");
    RecordingMessages messages;
    auto doc = ShownLinearView();
    ASSERT_TRUE(PrintShownView(*doc, nullptr, PdfTo(pdf), DefaultColourTable()));
    EXPECT_TRUE(messages.shown().empty());
    const std::string bytes = ReadAll(pdf);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");

    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) missing: page not rendered";
    const QString stem = QDir(folder).filePath("print");
    // -singlefile makes pdftoppm write stem.png without a page-number suffix, at 60 dpi.
    ASSERT_EQ(QProcess::execute(pdftoppm, {"-png", "-r", "60", "-singlefile", pdf, stem}), 0);
    QImage page(stem + ".png");
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    // Margins of at least a tenth of the page stay blank; the middle has
    // the frame and the texts.
    const int w = page.width(), h = page.height();
    // The top, left and bottom tenths must have no dark pixel; the middle eight tenths must hold
    // more than 500.
    EXPECT_EQ(DarkPixels(page, QRect(0, 0, w, h / 10)), 0);
    EXPECT_EQ(DarkPixels(page, QRect(0, 0, w / 10, h)), 0);
    EXPECT_EQ(DarkPixels(page, QRect(0, h - h / 10, w, h / 10)), 0);
    EXPECT_GT(DarkPixels(page, QRect(w / 10, h / 10, w * 8 / 10, h * 8 / 10)), 500);
}

TEST(Print, FailedJobIsEndedAndReported)
{
    RecordingMessages messages;
    auto doc = ShownLinearView();
    // The folder does not exist, so the message carries the system's error text and no file
    // appears.
    const QString pdf = QStringLiteral("/nonexistent-folder-of-zyl/print.pdf");
    EXPECT_FALSE(PrintShownView(*doc, nullptr, PdfTo(pdf), DefaultColourTable()));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text,
              "Printing failed (" + pdf + "): No such file or directory; the print job was ended");
    EXPECT_EQ(messages.shown()[0].title, "ZYL5.xxx");
    EXPECT_FALSE(QFile::exists(pdf));
}

// A print to a file that fails for any cause leaves the earlier PDF as it
// was, byte for byte, and says the cause; nothing is left beside it.
TEST(Print, FailedPrintKeepsTheOldPdfAndSaysWhy)
{
    QTemporaryDir dir;
    const QString pdf = QDir(dir.path()).filePath("old.pdf");
    const std::string old = "%PDF-1.4\nthe user's earlier document\n%%EOF\n";
    const QString loop = QDir(dir.path()).filePath("loop.pdf");
    // loop.pdf links to itself, so opening it fails with too many levels of links.
    ASSERT_EQ(::symlink("loop.pdf", QFile::encodeName(loop).constData()), 0);
    const QString roFolder = QDir(dir.path()).filePath("ro");
    ASSERT_TRUE(QDir().mkpath(roFolder));
    // The mount may not be possible here; the read-only case is then skipped.
    const ZylTest::ReadOnlyMount readOnly(roFolder);
    struct Case {
        const char* name;
        QString path;
        std::function<std::unique_ptr<ZylTest::FailingDisk>()> fault;
        QString cause;
    } cases[] = {
        {"a full disk at the first byte", pdf, [] { return std::make_unique<ZylTest::FailingDisk>(0, ENOSPC, 0); },
         "No space left on device"},
        {"a full disk after 4096 bytes", pdf, [] { return std::make_unique<ZylTest::FailingDisk>(4096, ENOSPC, 0); },
         "No space left on device"},
        {"a sync that fails", pdf, [] { return std::make_unique<ZylTest::FailingDisk>(0, 0, EIO); },
         "Input/output error"},
        {"a loop of links", loop, [] { return nullptr; }, "Too many levels of symbolic links"},
        {"a read-only file system", QDir(roFolder).filePath("new.pdf"), [] { return nullptr; },
         "Read-only file system"},
    };
    auto doc = ShownLinearView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cause == "Read-only file system" && !readOnly.mounted())
            continue; // only where the test may mount
        // The old PDF is rewritten before each case, so each case checks its own effect on it.
        WriteFile(pdf, old);
        RecordingMessages messages;
        {
            // The fault, where a case has one, exists only for the print call; the reads and
            // checks after the block run without it.
            const auto fault = c.fault();
            EXPECT_FALSE(PrintShownView(*doc, nullptr, PdfTo(c.path), DefaultColourTable()));
        }
        EXPECT_EQ(ReadAll(pdf), old);
        // No hidden ".*.zyl-save" file may remain in the old PDF's folder after any failure.
        EXPECT_TRUE(QDir(QFileInfo(pdf).absolutePath())
                        .entryList({QStringLiteral(".*.zyl-save")}, QDir::Files | QDir::Hidden)
                        .isEmpty())
            << "no temporary file is left behind";
        EXPECT_TRUE(QFileInfo(loop).isSymLink());
        ASSERT_EQ(messages.shown().size(), 1u);
        // The path in the message uses native separators.
        EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Printing failed (%1): %2; the print job was ended")
                                                .arg(QDir::toNativeSeparators(c.path), c.cause));
    }
}

// A write-protected PDF is asked about as every save asks; a chain of links
// is printed through to the file it ends at, whose mode stays.
TEST(Print, WriteProtectedAskedAndLinksPrintedThrough)
{
    // real.pdf is read-only (0444) and reached through a → b → real. No gives two messages, the
    // question and the failure, with the file unchanged. Yes gives only the question and writes
    // through both links.
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QString real = d.filePath("real.pdf");
    const std::string old = "%PDF-1.4\nearlier\n%%EOF\n";
    WriteFile(real, old);
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0444), 0);
    ASSERT_EQ(::symlink("real.pdf", QFile::encodeName(d.filePath("b.pdf")).constData()), 0);
    ASSERT_EQ(::symlink("b.pdf", QFile::encodeName(d.filePath("a.pdf")).constData()), 0);
    const QString link = d.filePath("a.pdf");
    auto doc = ShownLinearView();
    {
        RecordingMessages messages;
        messages.answer(MsgAnswer::No);
        EXPECT_FALSE(PrintShownView(*doc, nullptr, PdfTo(link), DefaultColourTable()));
        EXPECT_EQ(ReadAll(real), old);
        ASSERT_EQ(messages.shown().size(), 2u);
        EXPECT_EQ(messages.shown()[0].text, link + " Is Write-Protected, Overwrite ?");
        EXPECT_EQ(messages.shown()[1].text,
                  "Printing failed (" + link + "): the file is write-protected; the print job was ended");
    }
    {
        RecordingMessages messages;
        messages.answer(MsgAnswer::Yes);
        EXPECT_TRUE(PrintShownView(*doc, nullptr, PdfTo(link), DefaultColourTable()));
        ASSERT_EQ(messages.shown().size(), 1u);
    }
    const std::string printed = ReadAll(real);
    EXPECT_TRUE(IsWholePdf(QByteArray::fromStdString(printed)));
    EXPECT_GT(printed.size(), 1000u);
    // Both links are still in place and point where they did, and the target keeps mode 0444.
    EXPECT_EQ(QFileInfo(d.filePath("a.pdf")).symLinkTarget(), d.filePath("b.pdf"));
    EXPECT_EQ(QFileInfo(d.filePath("b.pdf")).symLinkTarget(), real);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    // The 07777 mask also covers the set-id and sticky bits, so none may be added.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(Print, WholePdfMeansHeaderAndEndOfFile)
{
    // A whole PDF needs the "%PDF-" header at the start and "%%EOF" at the end, with a trailing CR
    // LF accepted. "<html>%%EOF" fails for lack of the header.
    EXPECT_TRUE(IsWholePdf("%PDF-1.4\n1 0 obj\nendobj\n%%EOF\n"));
    EXPECT_TRUE(IsWholePdf("%PDF-1.4\n%%EOF"));
    EXPECT_TRUE(IsWholePdf("%PDF-1.4\n%%EOF\r\n"));
    EXPECT_FALSE(IsWholePdf(""));
    EXPECT_FALSE(IsWholePdf("%PDF-1.4\n1 0 obj\n")) << "torn: no end of file";
    EXPECT_FALSE(IsWholePdf("<html>%%EOF"));
}

// A setup callback that answers false cancels the print: the result is false and no message is
// shown.
TEST(Print, CancelledSetupPrintsNothing)
{
    RecordingMessages messages;
    auto doc = ShownLinearView();
    EXPECT_FALSE(PrintShownView(
        *doc, nullptr, [](PrintJob&) { return false; }, DefaultColourTable()));
    EXPECT_TRUE(messages.shown().empty());
}

} // namespace
