// The device designer's calculations and report: the Helmholtz figures
// against the design's worked values and against the textbook resonance,
// the diffuser's wells and checks, the report's bytes and its save.

#include "designer/DeviceDesign.h"

#include "document/Messages.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

using namespace Zyl::Designer;

namespace {

// One row of the parameterised table. The error field is either the literal message, or the key
// "numeric" or "positive" standing for the long texts below.
struct HelmholtzCase {
    const char* name;
    UnitSystem units;
    Zyl::Designer::HelmholtzTexts texts;
    const char* error;      // "" when computed
    const char* ductLength; // the boxes when computed
    // An empty q skips the Q check, as in the row where the duct is longer than the tube.
    const char* q;
    // Compared with whether the design's warning is non-empty, not with its wording.
    bool doesNotFit;
};

// Matched in full when a row's error is the key "numeric"; the next line serves the key
// "positive".
const QString kNumeric = QStringLiteral("Error: All dimensions for helmholtz resonators must be numeric");
const QString kPositive = QStringLiteral("Error: All dimensions for helmholtz resonators must be larger than zero");

// Builds the five texts in the order D, H, d, f, q, the same order the braced list takes further
// down; the text goes in untrimmed, so the blanks in " 12 " reach DesignHelmholtz.
HelmholtzTexts T(const char* D, const char* H, const char* d, const char* f, const char* q)
{
    return {QString::fromLatin1(D), QString::fromLatin1(H), QString::fromLatin1(d), QString::fromLatin1(f),
            QString::fromLatin1(q)};
}

// "no duct short enough" expects two blanks for the length yet a Q of 22.9, the case worked below
// with a negative length. "blanks around numbers" expects exactly the defaults' figures, so
// surrounding spaces must be tolerated.
const HelmholtzCase kHelmholtzCases[] = {
    {"defaults", UnitSystem::Imperial, T("12", "24", "6", "50", "0"), "", "18.91", "255.2", false},
    {"too low for the tube", UnitSystem::Imperial, T("12", "24", "6", "20", "0"),
     "Make duct diameter smaller or make tube volume larger", "", "", false},
    {"no duct short enough", UnitSystem::Imperial, T("12", "24", "1", "100", "0"), "", "  ", "22.9", false},
    {"duct longer than the tube", UnitSystem::Imperial, T("12", "24", "6", "45", "0"), "", "28.97", "", true},
    {"metric", UnitSystem::Metric, T("0.3", "0.6", "0.1", "60", "0"), "", "0.07", "114.8", false},
    {"duct wider than the volume allows", UnitSystem::Imperial, T("1", "1", "2", "50", "0"),
     "Make duct diameter smaller", "", "", false},
    {"blanks around numbers", UnitSystem::Imperial, T(" 12 ", "24", "6", "50", " 0"), "", "18.91", "255.2", false},
    {"letters", UnitSystem::Imperial, T("12", "24in", "6", "50", "0"), "numeric", "", "", false},
    {"empty insulation", UnitSystem::Imperial, T("12", "24", "6", "50", ""), "numeric", "", "", false},
    {"zero diameter", UnitSystem::Imperial, T("0", "24", "6", "50", "0"), "positive", "", "", false},
    {"negative frequency", UnitSystem::Imperial, T("12", "24", "6", "-50", "0"), "positive", "", "", false},
    {"zero duct", UnitSystem::Imperial, T("12", "24", "0", "50", "0"), "positive", "", "", false},
};

// Holds no state; it only lets the table run as separate named tests.
class HelmholtzTable : public ::testing::TestWithParam<HelmholtzCase> {};

} // namespace

TEST_P(HelmholtzTable, ShowsTheFiguresOrTheMessage)
{
    const HelmholtzCase& c = GetParam();
    const HelmholtzDesign d = DesignHelmholtz(c.texts, c.units);
    const QString error = QString::fromLatin1(c.error);
    // Any other value, including the empty one, must match the design's error exactly, so an empty
    // row error demands an empty design error.
    if (error == QLatin1String("numeric"))
        EXPECT_EQ(d.error, kNumeric);
    else if (error == QLatin1String("positive"))
        EXPECT_EQ(d.error, kPositive);
    else
        EXPECT_EQ(d.error, error);
    // Rows with an error set no figures, so nothing more is checked for them.
    if (!error.isEmpty())
        return;
    EXPECT_EQ(d.ductLengthText, QString::fromLatin1(c.ductLength));
    // Tests the first character, so an empty q string skips the comparison.
    if (*c.q) {
        EXPECT_EQ(d.qText, QString::fromLatin1(c.q));
    }
    EXPECT_EQ(!d.warning.isEmpty(), c.doesNotFit) << d.warning.toStdString();
}

// Test names may only hold letters, digits and underscores, so "too low for the tube" becomes
// too_low_for_the_tube. The cast to unsigned char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Cases, HelmholtzTable, ::testing::ValuesIn(kHelmholtzCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// The expected values fit the quadratic S·L² − b·L − c0 = 0. S = 9π = 28.274 and V = 864π =
// 2714.336. The end correction is 0.84 × 6 = 5.04, and b = V − S·5.04 = 2571.833. c0 = V·5.04 −
// S·13500²/(4π²·50²) = −38530.5. Its roots are 18.915 and 72.045, and the shorter one is the duct
// length.
TEST(Helmholtz, DefaultsGiveTheWorkedIntermediates)
{
    const HelmholtzDesign d = DesignHelmholtz(T("12", "24", "6", "50", "0"), UnitSystem::Imperial);
    ASSERT_TRUE(d.error.isEmpty());
    EXPECT_NEAR(d.volume, 2714.336, 1e-3);
    EXPECT_NEAR(d.ductArea, 28.27433, 1e-5);
    EXPECT_NEAR(d.endCorrection, 5.04, 1e-6);
    EXPECT_NEAR(d.b, 2571.833, 1e-3);
    EXPECT_NEAR(d.c0, -38530.52, 0.02);
    EXPECT_NEAR(d.ductLength, 18.915, 1e-3);
    EXPECT_NEAR(d.longerRoot, 72.045, 1e-3);
    // The insulation enlarges the volume it works with.
    const HelmholtzDesign insulated = DesignHelmholtz(T("12", "24", "6", "50", "20"), UnitSystem::Imperial);
    // An insulation of 20 scales the volume by 1 + 20/100, the same factor the resonance check
    // applies.
    EXPECT_NEAR(insulated.volume, 1.2 * 2714.336, 1e-2);
    // A larger volume needs less duct to reach the same 50 Hz.
    EXPECT_LT(insulated.ductLength, d.ductLength);
    // Q is still given when no positive length exists (L' = 0.134 in).
    const HelmholtzDesign shortDuct = DesignHelmholtz(T("12", "24", "1", "100", "0"), UnitSystem::Imperial);
    // With d = 1 the end correction is 0.84, so the negative length plus it leaves 0.134. That is
    // why the table shows blanks for the length here but still expects a Q.
    EXPECT_NEAR(shortDuct.ductLength, -0.706, 1e-3);
    EXPECT_NEAR(shortDuct.ductLength + shortDuct.endCorrection, 0.134, 1e-3);
}

// The computed duct tunes the resonator to the typed frequency by the
// textbook formula, worked here in double from the dimensions alone.
TEST(Helmholtz, ComputedDuctResonatesAtTheTypedFrequency)
{
    // Plain numbers, so the expected resonance can be worked without reading back any of the
    // designer's texts.
    struct Design {
        UnitSystem units;
        double D, H, d, f, q;
    };
    // The 45 Hz imperial row is the table's "duct longer than the tube" case, so a length that
    // draws a warning must still tune correctly.
    const Design designs[] = {
        {UnitSystem::Imperial, 12, 24, 6, 50, 0},     {UnitSystem::Imperial, 12, 24, 6, 45, 0},
        {UnitSystem::Imperial, 12, 24, 3, 60, 15},    {UnitSystem::Imperial, 8, 40, 4, 80, 30},
        {UnitSystem::Imperial, 20, 30, 4, 35, 5},     {UnitSystem::Metric, 0.3, 0.6, 0.1, 60, 0},
        {UnitSystem::Metric, 0.4, 1.2, 0.12, 40, 10}, {UnitSystem::Metric, 0.25, 0.5, 0.1, 70, 0},
    };
    for (const Design& x : designs) {
        SCOPED_TRACE(testing::Message() << x.D << " " << x.H << " " << x.d << " " << x.f << " " << x.q);
        // Ten significant digits let values such as 0.3 and 0.12 go in as the same decimal text
        // they were written with.
        const auto text = [](double v) { return QString::number(v, 'g', 10); };
        const HelmholtzDesign r = DesignHelmholtz({text(x.D), text(x.H), text(x.d), text(x.f), text(x.q)}, x.units);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        ASSERT_GT(r.ductLength, 0);
        const double pi = 3.14159265358979;
        // The speed of sound in the design's units: metres per second for metric, inches per
        // second for imperial.
        const double c = x.units == UnitSystem::Metric ? 344 : 13500;
        const double V = (1 + x.q / 100) * pi * x.D * x.D / 4 * x.H;
        const double S = pi * x.d * x.d / 4;
        const double L = r.ductLength;
        // The resonance of volume V with a duct of area S and length L, lengthened by the end
        // correction 0.84·d. The tolerance is 0.01 Hz.
        const double f0 = c / (2 * pi) * std::sqrt(S / ((V - S * L) * (L + 0.84 * x.d)));
        EXPECT_NEAR(f0, x.f, 0.01);
    }
}

TEST(Diffuser, IsPrimeFollowsItsTrialDivision)
{
    // Pairs of input and expected result. The table also pins inputs below 2: 0, 1 and −3 are
    // expected to give 1.
    const std::pair<int, int> table[] = {{0, 1},  {1, 1},  {2, 0},  {3, 1},   {4, 0},    {5, 1},
                                         {6, 0},  {7, 1},  {8, 0},  {9, 0},   {10, 0},   {11, 1},
                                         {25, 0}, {37, 1}, {49, 0}, {997, 1}, {1000, 0}, {-3, 1}};
    for (const auto& [n, prime] : table)
        EXPECT_EQ(IsPrime(n), prime) << n;
}

TEST(Diffuser, DefaultsGiveRangeDepthAndThirtyEightWells)
{
    // 37 wide with 1-wide wells. The cases below show the lower limit as 13500 / width truncated
    // (364.86 gives 364), the upper as 13500 / (1.5 × well width), and the depth as width / 4.
    // Each text starts with a blank.
    const DiffuserDesign d = DesignDiffuser(QStringLiteral("37"), QStringLiteral("1"), UnitSystem::Imperial);
    ASSERT_TRUE(d.error.isEmpty());
    EXPECT_EQ(d.upperText, QStringLiteral(" 9000"));
    EXPECT_EQ(d.lowerText, QStringLiteral(" 364"));
    EXPECT_EQ(d.depthText, QStringLiteral(" 9.25"));
    EXPECT_EQ(d.widthRatio, 37);
    EXPECT_EQ(d.prime, 37);
    // One factor per well from 0 to p inclusive, hence p + 1 = 38.
    ASSERT_EQ(d.factors.size(), 38u);
    ASSERT_EQ(d.wellDepths.size(), 38u);
    // Quadratic residues mod 37; the deepest (36) is exactly w / 4.
    for (int n = 0; n <= 37; ++n) {
        EXPECT_EQ(d.factors[static_cast<std::size_t>(n)], n * n % 37) << n;
        // Each depth is the full depth times n² mod p, divided by p − 1, so the largest residue,
        // 36, gives the whole 9.25.
        EXPECT_NEAR(d.wellDepths[static_cast<std::size_t>(n)], 9.25 * (n * n % 37) / 36.0, 1e-5) << n;
    }
    // An exact float comparison; 9.25 · 36 / 36 is exactly representable.
    EXPECT_EQ(*std::max_element(d.wellDepths.begin(), d.wellDepths.end()), 9.25f);
    // n = p gives a residue of 0 again, so the last well repeats the first.
    EXPECT_EQ(d.wellDepths[37], d.wellDepths[0]);
}

TEST(Diffuser, FiveWideGivesTheWorkedWells)
{
    const DiffuserDesign d = DesignDiffuser(QStringLiteral("5"), QStringLiteral("1"), UnitSystem::Imperial);
    ASSERT_TRUE(d.error.isEmpty());
    EXPECT_EQ(d.prime, 5);
    // The residues of 0 to 5 squared mod 5; the depths are 1.25 × factor / 4, so 1 gives 0.3125.
    EXPECT_EQ(d.factors, (std::vector<std::int32_t>{0, 1, 4, 4, 1, 0}));
    EXPECT_EQ(d.wellDepths, (std::vector<float>{0, 0.3125f, 1.25f, 1.25f, 0.3125f, 0}));
}

TEST(Diffuser, ChecksAndLimits)
{
    // An empty error means a design with wells. passedChecks says whether the range and depth
    // texts were filled in; failed checks leave a single blank in each.
    struct Case {
        const char* w;
        const char* ww;
        UnitSystem units;
        const char* error;
        bool passedChecks;
        const char* lower;
        const char* upper;
        const char* depth;
        std::size_t wells;
    };
    // The cases show the prime is the largest one not above the width ratio (10 gives 7, so 8
    // wells). At the 1000 limit the error is set, yet the texts are filled and no wells are made.
    // Depths show no leading zero (" .75").
    const Case cases[] = {
        {"2.9", "1", UnitSystem::Imperial, "Make Diffuser Width Larger or Well Width Smaller", false, " ", " ", " ", 0},
        {"37", "abc", UnitSystem::Imperial, "Diffuser input dimensions must be numeric", false, " ", " ", " ", 0},
        {"", "1", UnitSystem::Imperial, "Diffuser input dimensions must be numeric", false, " ", " ", " ", 0},
        {"37", "0", UnitSystem::Imperial, "Input dimensions must be larger than zero", false, " ", " ", " ", 0},
        {"-37", "1", UnitSystem::Imperial, "Input dimensions must be larger than zero", false, " ", " ", " ", 0},
        {"1000", "1", UnitSystem::Imperial, " Make Well width larger or diffuser width smaller", true, " 13", " 9000",
         " 250", 0},
        // Just under the limit: N = 1000, p = 997, the arrays' last wells.
        {"999.6", "1", UnitSystem::Imperial, "", true, " 13", " 9000", " 249.9", 998},
        {"3", "1", UnitSystem::Imperial, "", true, " 4500", " 9000", " .75", 4},
        {"1", "0.1", UnitSystem::Metric, "", true, " 344", " 2293", " .25", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " / " << c.ww);
        const DiffuserDesign d = DesignDiffuser(QString::fromLatin1(c.w), QString::fromLatin1(c.ww), c.units);
        EXPECT_EQ(d.error, QString::fromLatin1(c.error));
        EXPECT_EQ(d.passedChecks, c.passedChecks);
        EXPECT_EQ(d.lowerText, QString::fromLatin1(c.lower));
        EXPECT_EQ(d.upperText, QString::fromLatin1(c.upper));
        EXPECT_EQ(d.depthText, QString::fromLatin1(c.depth));
        EXPECT_EQ(d.factors.size(), c.wells);
    }
}

namespace {

// The expected report byte for byte: CRLF endings, separating lines holding a single blank, and
// depths in their shortest form (0, 0.3125).
const std::string kFiveWideReport = "ZYL version 5 DeviceDesigner Program Output\r\n"
                                    "See Program Help Files for interpretation\r\n"
                                    " \r\n"
                                    "Well Number 0   WellDepth = 0 inches  Proportionality Factor = 0\r\n"
                                    "Well Number 1   WellDepth = 0.3125 inches  Proportionality Factor = 1\r\n"
                                    "Well Number 2   WellDepth = 1.25 inches  Proportionality Factor = 4\r\n"
                                    "Well Number 3   WellDepth = 1.25 inches  Proportionality Factor = 4\r\n"
                                    "Well Number 4   WellDepth = 0.3125 inches  Proportionality Factor = 1\r\n"
                                    "Well Number 5   WellDepth = 0 inches  Proportionality Factor = 0\r\n"
                                    " \r\n"
                                    "Diffuser Depth = 1.25 inches\r\n"
                                    "Diffuser Width (= Height) = 5 inches\r\n"
                                    "Well Width = 1 inches\r\n";

// The units go to the designer. The report takes its own units argument, so a test can pass both.
DiffuserDesign FiveWide(UnitSystem units = UnitSystem::Imperial)
{
    return DesignDiffuser(QStringLiteral("5"), QStringLiteral("1"), units);
}

// Reads raw bytes, so the CRLF endings are compared exactly as written.
std::string FileText(const QString& path)
{
    const Zyl::Bytes b = ZylTest::ReadAll(path);
    return std::string(b.begin(), b.end());
}

// Answers the save dialog from a list of paths ("" cancels) and counts
// how often it was asked.
struct ScriptedChooser {
    // Consumed from the front, one path per dialog. Once it is empty, every further dialog is
    // cancelled.
    std::deque<QString> paths;
    int asked = 0;
    // The lambda captures this, so it must not be used after its ScriptedChooser is gone. In the
    // fixture both live for the whole test.
    Zyl::SaveFileChooser chooser()
    {
        return [this](const QString& title, const QString& preset, const QString& filter) {
            ++asked;
            // Checked on every call, including a second dialog after a Cancel.
            EXPECT_EQ(title, QStringLiteral("Save Diffuser Design"));
            EXPECT_EQ(preset, QStringLiteral("Device.txt"));
            EXPECT_EQ(filter, QStringLiteral("text files (*.txt)|*.txt"));
            if (paths.empty())
                return QString();
            QString p = paths.front();
            paths.pop_front();
            return p;
        };
    }
};

// Each test gets a fresh temporary folder as its working directory; TearDown puts the previous one
// back.
class ReportSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Saved before the change, so TearDown can restore it even when later tests rely on the
        // old directory.
        m_previous = QDir::currentPath();
        // A cancelled dialog must not fall back on a file here.
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_previous); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Hidden files are listed too, so any stray file a cancelled save leaves behind would show up
    // in the comparison.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
    QString m_previous;
    // The tests read the save's message boxes back through shown(), and set the answer to the
    // overwrite question with answer().
    Zyl::RecordingMessages m_messages;
    ScriptedChooser m_choose;
};

} // namespace

TEST(Report, FiveWideImperialByteForByte)
{
    EXPECT_EQ(DiffuserReport(FiveWide(), UnitSystem::Imperial), kFiveWideReport);
    const std::string metric = DiffuserReport(FiveWide(UnitSystem::Metric), UnitSystem::Metric);
    // Metric units change the unit words, with no "inches" left anywhere.
    EXPECT_NE(metric.find("Well Width = 1 meters\r\n"), std::string::npos);
    EXPECT_EQ(metric.find("inches"), std::string::npos);
}

TEST_F(ReportSaveTest, NewFileIsWrittenWithoutAQuestion)
{
    m_choose.paths = {path("design.txt")};
    const ReportSave r = SaveDiffuserReport(FiveWide(), UnitSystem::Imperial, m_choose.chooser());
    EXPECT_EQ(r.result, ReportResult::Written);
    EXPECT_EQ(r.path, path("design.txt"));
    EXPECT_EQ(FileText(path("design.txt")), kFiveWideReport);
    // A path that does not exist yet must be written with no overwrite question.
    EXPECT_TRUE(m_messages.shown().empty());
}

TEST_F(ReportSaveTest, ExistingFileYesNoCancel)
{
    struct Case {
        Zyl::MsgAnswer answer;
        ReportResult result;
        bool replaced;
        int dialogs; // Cancel asks for the file again; the second is cancelled
    };
    const Case cases[] = {
        {Zyl::MsgAnswer::Yes, ReportResult::Written, true, 1},
        {Zyl::MsgAnswer::No, ReportResult::Cancelled, false, 1},
        {Zyl::MsgAnswer::Cancel, ReportResult::Cancelled, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // The file is rewritten each round, so a Yes in an earlier round cannot leave the report
        // behind for the next.
        ZylTest::WriteRaw(path("old.txt"), {'o', 'l', 'd'});
        m_messages.clear();
        m_messages.answer(c.answer);
        m_choose.asked = 0;
        // Only one path is queued. After Cancel, the second dialog finds the queue empty and
        // cancels, which gives the expected two dialogs and still only one message.
        m_choose.paths = {path("old.txt")};
        const ReportSave r = SaveDiffuserReport(FiveWide(), UnitSystem::Imperial, m_choose.chooser());
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(m_choose.asked, c.dialogs);
        EXPECT_EQ(FileText(path("old.txt")), c.replaced ? kFiveWideReport : std::string("old"));
        ASSERT_EQ(m_messages.shown().size(), 1u);
        EXPECT_EQ(m_messages.shown()[0].text, path("old.txt") + QStringLiteral(" Already Exists, Overwrite ?"));
        EXPECT_EQ(m_messages.shown()[0].icon, Zyl::MsgIcon::Warning);
        EXPECT_EQ(m_messages.shown()[0].title, QStringLiteral("ZYL5.x"));
        EXPECT_EQ(m_messages.shown()[0].buttons, Zyl::MsgButtons::YesNoCancel);
    }
    // Cancel, then another name: the report goes there, the old file stays.
    m_messages.clear();
    m_messages.answer(Zyl::MsgAnswer::Cancel);
    m_choose.paths = {path("old.txt"), path("other.txt")};
    const ReportSave r = SaveDiffuserReport(FiveWide(), UnitSystem::Imperial, m_choose.chooser());
    EXPECT_EQ(r.result, ReportResult::Written);
    EXPECT_EQ(r.path, path("other.txt"));
    EXPECT_EQ(FileText(path("old.txt")), "old");
    EXPECT_EQ(FileText(path("other.txt")), kFiveWideReport);
}

TEST_F(ReportSaveTest, CancelledDialogLeavesTheFolderAsItWas)
{
    ZylTest::WriteRaw(path("keep.txt"), {'k'});
    const QStringList before = entries();
    // No paths are queued, so the first dialog cancels straight away.
    const ReportSave r = SaveDiffuserReport(FiveWide(), UnitSystem::Imperial, m_choose.chooser());
    EXPECT_EQ(r.result, ReportResult::Cancelled);
    EXPECT_EQ(m_choose.asked, 1);
    EXPECT_EQ(entries(), before);
    // A relative check in the working directory, which SetUp made the temporary folder; the preset
    // name must not be written there.
    EXPECT_FALSE(QFile::exists(QStringLiteral("Device.txt")));
    EXPECT_TRUE(m_messages.shown().empty());
}

TEST_F(ReportSaveTest, FailedWriteIsReported)
{
    // The folder does not exist, so the write cannot succeed. The message must name the full path
    // that was chosen.
    m_choose.paths = {path("no such folder/design.txt")};
    const ReportSave r = SaveDiffuserReport(FiveWide(), UnitSystem::Imperial, m_choose.chooser());
    EXPECT_EQ(r.result, ReportResult::Failed);
    ASSERT_EQ(m_messages.shown().size(), 1u);
    EXPECT_TRUE(m_messages.shown()[0].text.contains(path("no such folder/design.txt")));
}
