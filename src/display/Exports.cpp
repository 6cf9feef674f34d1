/*
 * Writes a measurement's exports: the system impulse as raw 16-bit PCM, the two-channel transfer
 * function as comma-separated text, and one curve as text. Both exports that ask for a file first
 * check that the document's form suits them, then ask for a path through the SaveFileChooser,
 * confirm an overwrite, and write through writeReporting, which shows a warning on failure.
 * ExportResult tells the caller whether the export was refused, cancelled, failed or written. The
 * transfer function is computed into columns the caller supplies before the path is asked for.
 */
#include "display/Exports.h"

#include "document/CalibrationFile.h"
#include "document/CurveSets.h"
#include "document/MeasurementDocument.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace Zyl {

namespace {

const QString kFullRangeOnly = QStringLiteral("Export of impulse response can only be done with full range files");
const QString kTwoChannelFullRangeOnly =
    QStringLiteral("Only two channel Full Range measurements may be exported in this format");

// The hourglass while the transfer function is computed; nothing to do
// without a GUI application (tests of the core).
class BusyPointer {
public:
    // Sets the wait cursor only under a GUI application. Qt stacks override cursors, so each set
    // needs exactly one restore.
    BusyPointer()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_set = true;
        }
    }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    // m_set makes restore safe to call twice, once explicitly before the write and again in the
    // destructor.
    void restore()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
        m_set = false;
    }

private:
    bool m_set = false;
};

// The write itself. A failure is reported: a silently missing export file
// would only be found when another program fails to read it.
bool writeReporting(const QString& path, const Bytes& data)
{
    QString error;
    if (SafeWriteFile(path, data, &error))
        return true;
    ShowWarning(error);
    return false;
}

bool writeReporting(const QString& path, const std::string& text)
{
    QString error;
    if (SafeWriteFile(path, text, &error))
        return true;
    ShowWarning(error);
    return false;
}

} // namespace

QString OverwriteQuestion(const QString& path)
{
    return path + QStringLiteral(" Already Exists, Overwrite ?");
}

// --- raw impulse ---------------------------------------------------------------

Bytes ImpulsePcmBytes(std::span<const std::int16_t> systemSamples)
{
    // The whole export buffer is written, not only the channel: readers of
    // this format expect the 524289 values, the tail being silence.
    Bytes bytes(static_cast<std::size_t>(ImpulseExportValues) * 2, 0);
    // Samples past SampleCount are dropped, and buffer values past the channel stay zero.
    const std::size_t n = std::min<std::size_t>(systemSamples.size(), MeasurementDocument::SampleCount);
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint16_t>(systemSamples[i]);
        // Low byte first (little-endian): -2 is 0xFFFE and is written as FE FF.
        bytes[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return bytes;
}

ExportResult ExportImpulsePcm(const MeasurementDocument& doc, const SaveFileChooser& choose)
{
    // A down-sampled document is refused.
    if (doc.GetDownSampleFactor() > 1) {
        ShowError(kFullRangeOnly);
        return ExportResult::Refused;
    }
    const QString path =
        choose ? choose(QStringLiteral("Export Impulse As *.pcm"), QString(), QStringLiteral("pcm files (*.pcm)|*.pcm"))
               : QString();
    if (path.isEmpty())
        return ExportResult::Cancelled;
    // No and Cancel both cancel the export.
    if (Module1::FileExists(path) && ShowWarning(OverwriteQuestion(path), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return ExportResult::Cancelled;
    if (!writeReporting(path, ImpulsePcmBytes(doc.SystemSamples)))
        return ExportResult::Failed;
    ShowNotice(QStringLiteral("16 bit mono *.pcm file was successfully created; Sample Frequency = ") +
               QString::number(doc.GetSampleFrequency()) + QStringLiteral(" Hz"));
    return ExportResult::Written;
}

// --- transfer function -------------------------------------------------------------

int BodeTransformOrder(std::int32_t rateHz, std::int32_t downSampleFactor, float gateMs)
{
    // Only full-range data gets a transform. 0 gives no rows.
    if (downSampleFactor != 1)
        return 0;
    // The span is in samples: 48000 Hz with a 10 ms gate gives 48000 * 65 / 1000 = 3120, so the
    // order rises from 10 to 12 (4096), and 2048 rows result.
    const float span =
        static_cast<float>(rateHz) * (1.5f * gateMs + 50.0f) / (1000.0f * static_cast<float>(downSampleFactor));
    // Order 17 would ask for 65536 rows of columns that hold 32769.
    int order = 10;
    while (order < 16 && span > static_cast<float>(1 << order))
        ++order;
    return order;
}

int CalcBodeExportData(const MeasurementDocument& doc, const BodeExportColumns& c, std::int32_t gateType, float gateMs)
{
    const std::int32_t rate = doc.GetSampleFrequency();
    const std::int32_t dsf = doc.GetDownSampleFactor();
    const int order = BodeTransformOrder(rate, dsf, gateMs);
    int n = order > 0 ? (1 << order) / 2 : 0;
    // A single-channel or down-sampled document gets the row count back without any computation.
    if (doc.GetTwoChannel() != 1 || dsf != 1 || n == 0)
        return n;

    const std::size_t shortest =
        std::min({c.frequency.size(), c.magnitude.size(), c.phase.size(), c.refX.size(), c.refY.size()});
    // Limits n to the shortest column, so the calls below write within every column.
    n = std::min<int>(n, static_cast<int>(shortest));
    // p48 is 48 ms in samples: 2304 at 48000 Hz.
    const std::int32_t p48 = RoundHalfEven(0.048 * rate / dsf);
    const std::int32_t r = RoundHalfEven(static_cast<double>(rate) / dsf);
    const std::int16_t* system = doc.SystemSamples.data();
    const std::int16_t* reference = doc.ReferenceSamples.data();
    const MicCalibrationTable& cal = doc.FormMicCalibration;
    const bool calibrated = doc.FormConfig.MicCalibrated == 1;
    const std::int32_t calN = std::clamp(cal.PointCount, 0, MicCalibrationTable::Capacity);

    // The order matters. The reference magnitude in refX/refY is subtracted before the real and
    // imaginary parts below reuse those same columns.
    Dovrin::CalcBodeResponse(system, c.frequency.data(), c.magnitude.data(), n, gateMs, gateType, p48, r, 0, order,
                             0.0f, 0);
    Dovrin::CalcBodeResponse(reference, c.refX.data(), c.refY.data(), n, gateMs, gateType, p48, r, 0, order, 0.0f, 0);
    Module1::SubtractArrays(c.frequency, c.magnitude, c.refX, c.refY, n);
    Module1::NormaliseLevels(c.frequency, c.magnitude, n, 0.0f);
    if (calibrated)
        Dovrin::AmplitudeCalibration(c.frequency.data(), c.magnitude.data(), n, cal.Frequency.data(),
                                     cal.Magnitude.data(), calN);
    Dovrin::CalcRealImagFreq(system, c.frequency.data(), c.phase.data(), n, gateMs, gateType, p48, r, 0, order);
    Dovrin::CalcRealImagFreq(reference, c.refX.data(), c.refY.data(), n, gateMs, gateType, p48, r, 0, order);
    Dovrin::BodePhase(c.frequency.data(), c.phase.data(), c.refX.data(), c.refY.data(), n, gateMs, r, order,
                      doc.GetTwoChannel());
    if (calibrated)
        Dovrin::PhaseCalibration(c.frequency.data(), c.phase.data(), n, cal.Frequency.data(), cal.Phase.data(), calN,
                                 RoundHalfEven(gateMs));
    return n;
}

std::string BodeRowText(float frequency, float magnitude, float phase)
{
    // The calibration files' "###0.000" form: '.' in every locale, which
    // keeps the ',' between fields unambiguous.
    return Module1::CalibrationNumberText(frequency) + ",  " + Module1::CalibrationNumberText(magnitude) + ",  " +
           Module1::CalibrationNumberText(phase);
}

std::string BodeExportText(std::span<const float> frequency, std::span<const float> magnitude,
                           std::span<const float> phase, int n)
{
    // n is clamped to 0 through the shortest column's length.
    n = std::clamp(n, 0, static_cast<int>(std::min({frequency.size(), magnitude.size(), phase.size()})));
    std::string text;
    text.reserve(static_cast<std::size_t>(n) * 32 + 128);
    // Both header lines are padded with trailing blanks and end in CRLF, as the rows do.
    text += "Transfer Function Bode Plot -dBV vs Frequency";
    text += std::string(26, ' ');
    text += "\r\n";
    text += "\"Hz\"    \"Mag (dB)\"    \"Deg\"";
    text += std::string(16, ' ');
    text += "\r\n";
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        text += BodeRowText(frequency[k], magnitude[k], phase[k]);
        text += "\r\n";
    }
    return text;
}

ExportResult ExportTransferFunction(const MeasurementDocument& doc, float gateMs, std::int32_t gateType,
                                    const SaveFileChooser& choose, const BodeExportColumns& columns)
{
    if (doc.GetTwoChannel() != 1 || doc.GetDownSampleFactor() != 1) {
        ShowError(kTwoChannelFullRangeOnly);
        return ExportResult::Refused;
    }
    // The wait cursor lasts through the calculation and is restored before the write, so a failure
    // warning shows with the normal pointer.
    BusyPointer busy;
    const int n = CalcBodeExportData(doc, columns, gateType, gateMs);
    const QString path = choose ? choose(QStringLiteral("Export Bode Response (MLSSA)"),
                                         QStringLiteral("BodeResponse.txt"), QStringLiteral("Text files (*.txt)|*.txt"))
                                : QString();
    if (path.isEmpty())
        return ExportResult::Cancelled;
    // Unlike the impulse export, this question offers only Yes and No.
    if (Module1::FileExists(path) && AskWarning(OverwriteQuestion(path), MsgButtons::YesNo) != MsgAnswer::Yes)
        return ExportResult::Cancelled;
    const std::string text = BodeExportText(columns.frequency, columns.magnitude, columns.phase, n);
    busy.restore();
    return writeReporting(path, text) ? ExportResult::Written : ExportResult::Failed;
}

// --- one curve as text ------------------------------------------------------------------

std::string CurveExportText(const CurveRecord& curve)
{
    // A comma, then the quoted title. Each row is the quoted x, a comma and the level.
    std::string text = ",\"" + curve.Title + "\"\r\n";
    const int n = std::clamp(curve.PointCount, 0, CurvePointCapacity);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::string level = NumberText(curve.Level[k]);
        // Drops the leading blank that NumberText puts before a non-negative level. A minus sign
        // stays.
        if (!level.empty() && level.front() == ' ')
            level.erase(0, 1);
        text += '"' + PlainNumberText(curve.X[k]) + "\"," + level + "\r\n";
    }
    return text;
}

bool WriteCurveExport(const QString& path, const CurveRecord& curve, QString* error)
{
    // Unlike the exports above, a failure here shows no warning; the error goes back to the
    // caller.
    return SafeWriteFile(path, CurveExportText(curve), error);
}

} // namespace Zyl
