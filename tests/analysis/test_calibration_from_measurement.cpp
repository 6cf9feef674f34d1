// Calibration files made from a measurement: the gate limits and when they
// are checked, the dialog, what is recomputed and restored, and the rows
// pairing the linear view's frequencies with the phase view's phases.

#include "analysis/CalibrationFromMeasurement.h"
#include "analysis/Recalculate.h"
#include "document/CalibrationFile.h"
#include "document/Messages.h"

#include "SyntheticMeasurement.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace AnalysisTest;

namespace {

// A lone-Dirac document with distinct phase and linear gates, so the tests can tell whether the
// phase gate is restored. saveAs records each dialog title, checks the suggested name and filter,
// and returns answer. An empty answer acts as a cancelled dialog.
class CalibrationFromMeasurement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Synthetic s;
        s.room = false;
        doc = makeDocument(s);
        doc->FormConfig.PhaseGateTime = 7.5f;
        doc->FormConfig.PhaseGateType = 2;
        doc->FormConfig.LinearGateType = 6;
        hooks.saveAs = [this](const QString& title, const QString& name, const QString& filter) {
            dialogTitles << title;
            EXPECT_EQ(name, "NewCalFile.cal");
            EXPECT_EQ(filter, "calibration file (*.cal)|*.cal");
            return answer;
        };
        answer = dir.filePath(QStringLiteral("out.cal"));
    }

    // A file at the answered path is the only sign that something was written.
    bool written() const { return QFile::exists(answer); }

    QTemporaryDir dir;
    std::unique_ptr<MeasurementDocument> doc;
    Analysis::AnalysisHooks hooks;
    QStringList dialogTitles;
    QString answer;
    Zyl::RecordingMessages messages;
};

TEST_F(CalibrationFromMeasurement, MicrophoneGateLimitsAreCheckedBeforeTheDialog)
{
    const QString refusal =
        QStringLiteral("Chosen gate time must be >= 2 ms or gate time <= 5 ms for calibration file creation");
    // 1.9 and 5.1 ms fall just outside the 2 to 5 ms range; both are refused before any dialog
    // opens.
    for (float gate : {1.9f, 5.1f}) {
        doc->FormConfig.LinearGateTime = gate;
        Analysis::CreateSmoothedCalibrationFile(*doc, hooks);
    }
    EXPECT_EQ(messages.texts(), (QStringList{refusal, refusal}));
    EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Information);
    EXPECT_EQ(messages.shown()[0].title, Zyl::WarningTitle);
    EXPECT_TRUE(dialogTitles.isEmpty());
    EXPECT_FALSE(written());

    // The limits themselves are accepted.
    for (float gate : {2.0f, 5.0f}) {
        SCOPED_TRACE(gate);
        messages.clear();
        // Removed so that written() reflects this pass alone.
        QFile::remove(answer);
        doc->FormConfig.LinearGateTime = gate;
        // Set to 6 to show that a successful run switches the view to 2.
        doc->GraphShown = 6;
        Analysis::CreateSmoothedCalibrationFile(*doc, hooks);
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_TRUE(written());
        EXPECT_EQ(doc->GraphShown, 2);
        // The phase gate is back and the phase view recomputed with it.
        EXPECT_EQ(doc->FormConfig.PhaseGateTime, 7.5f);
        EXPECT_EQ(doc->FormConfig.PhaseGateType, 2);
        EXPECT_FLOAT_EQ(doc->PhaseCurves[0].GateTime, 7.5f);
        EXPECT_EQ(doc->PhaseCurves[0].GateWindow, "Hanning");
    }
    EXPECT_EQ(dialogTitles.last(), "Save Microphone Calibration (*.cal) File");
}

TEST_F(CalibrationFromMeasurement, ReferenceFileChecksItsGateAfterTheRecomputation)
{
    doc->FormConfig.LinearGateTime = 2.5f;
    // 2.5 ms is outside the reference range of 3 to 5 ms, but the dialog opens first. The refusal
    // comes after the linear curve has been recomputed (CurveCount 2) and the phase gate has been
    // restored.
    Analysis::CreateReferenceCalibrationFile(*doc, hooks);
    EXPECT_EQ(dialogTitles, QStringList{"Save Reference Calibration (*.cal) File"});
    EXPECT_EQ(messages.texts(),
              QStringList{"Gate Time must be between 3 & 5 ms to create a microphone calibration file"});
    EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Critical);
    EXPECT_FALSE(written());
    EXPECT_EQ(doc->LinearCurves[0].CurveCount, 2);
    EXPECT_EQ(doc->FormConfig.PhaseGateTime, 7.5f);
    EXPECT_FLOAT_EQ(doc->PhaseCurves[0].GateTime, 7.5f);

    messages.clear();
    doc->FormConfig.LinearGateTime = 4.0f;
    Analysis::CreateReferenceCalibrationFile(*doc, hooks);
    EXPECT_TRUE(messages.shown().empty());
    ASSERT_TRUE(written());
    // Rows pair the linear curve's frequencies with the phase curve computed
    // on the same grid: a Dirac pair gives 0 dB and 0 degrees throughout.
    QFile f(answer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GT(lines.size(), 100);
    int rows = 0;
    // Data starts at the third line; only lines with exactly three fields count as rows:
    // frequency, magnitude and phase.
    for (int i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() != 3)
            continue;
        ++rows;
        const double hz = fields[0].toDouble();
        EXPECT_GT(hz, 400.0);
        EXPECT_LT(hz, 21000.0);
        EXPECT_NEAR(fields[1].toDouble(), 0.0, 0.01) << hz;
        EXPECT_NEAR(fields[2].toDouble(), 0.0, 0.5) << hz;
    }
    EXPECT_GT(rows, 100);

    // A linear set of more than 1000 points: an error box, and the file
    // is still made.
    messages.clear();
    // One point past the 1000-point limit.
    doc->LinearCurves[0].PointCount = 1001;
    Analysis::CreateReferenceCalibrationFile(*doc, hooks);
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown()[0].text, "Please Lower Gate Time for calibration file");
    EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Critical);
    EXPECT_EQ(messages.shown()[0].title, Zyl::WarningTitle);
}

TEST_F(CalibrationFromMeasurement, CancelledDialogChangesNothing)
{
    // An empty answer makes both calls stop after the dialog, leaving saved, GraphShown and the
    // curve count unchanged and showing no message.
    answer.clear();
    doc->FormConfig.LinearGateTime = 4.0f;
    doc->saved = -1;
    doc->GraphShown = 6;
    Analysis::CreateSmoothedCalibrationFile(*doc, hooks);
    Analysis::CreateReferenceCalibrationFile(*doc, hooks);
    EXPECT_EQ(dialogTitles.size(), 2);
    EXPECT_EQ(doc->saved, -1);
    EXPECT_EQ(doc->GraphShown, 6);
    EXPECT_EQ(doc->LinearCurves[0].CurveCount, 0);
    EXPECT_TRUE(messages.shown().empty());
}

TEST(CalibrationSmoothing, InstalledSmoothingRemovesTheGroupDelay)
{
    Analysis::InstallCalibrationSmoothing();
    ASSERT_TRUE(static_cast<bool>(Module1::MicrophoneCalibrationSmoothing()));
    // A pure delay of 0.1 ms over a flat magnitude: the phase becomes flat
    // and the magnitude stays.
    std::vector<float> f(200), m(200, 3.0f), p(200);
    for (int i = 0; i < 200; ++i) {
        f[static_cast<std::size_t>(i)] = 600.0f + 50.0f * static_cast<float>(i);
        // The phase of a 0.1 ms delay is -360·f·1e-4 degrees, wrapped into ±180. At 600 Hz this
        // gives -21.6; at 10550 Hz, -379.8 wraps to -19.8.
        double ph = -360.0 * f[static_cast<std::size_t>(i)] * 1e-4;
        ph = std::remainder(ph, 360.0);
        p[static_cast<std::size_t>(i)] = static_cast<float>(ph);
    }
    Module1::MicrophoneCalibrationSmoothing()(f, m, p);
    for (int i = 0; i < 200; ++i) {
        EXPECT_NEAR(m[static_cast<std::size_t>(i)], 3.0f, 1e-4f);
        // After smoothing, every phase lies within 0.5 degrees of the first, so the delay's slope
        // is gone.
        EXPECT_NEAR(p[static_cast<std::size_t>(i)], p[0], 0.5f);
    }
}

} // namespace
