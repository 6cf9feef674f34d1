/*
 * Turns the designer's typed box texts into a Helmholtz resonator design and a quadratic-residue
 * diffuser design, and writes the diffuser's text report. Both designs first pass their texts
 * through ReadBoxes, which refuses in a fixed order and returns the values in box order. They then
 * compute in the mix of float and double that the shown figures are rounded in, and make the
 * display texts. SaveDiffuserReport takes a design that already has wells, builds the text with
 * DiffuserReport and loops on the file dialog until a path is written, declined or cancelled.
 */
#include "designer/DeviceDesign.h"

#include "document/BinaryIO.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Zyl::Designer {

namespace {

// Cuts toward zero to `decimals` places. The scaling is done in float, as
// the value is one: 0.29f * 100 is 29 there, 28.99999 in double.
float CutFloat(float v, int decimals)
{
    // The power is taken in float too. For example, CutFloat(18.915f, 2) scales to about 1891.5,
    // truncates to 1891 and divides back to 18.91, never rounding up.
    const float scale = std::pow(10.0f, static_cast<float>(decimals));
    return static_cast<float>(std::trunc(static_cast<float>(v * scale)) / scale);
}

QString Plain(float v)
{
    return QString::fromStdString(PlainNumberText(v));
}

} // namespace

float SoundSpeed(UnitSystem units)
{
    return units == UnitSystem::Metric ? 344.0f : 13500.0f;
}

QString UnitLabel(UnitSystem units)
{
    return units == UnitSystem::Metric ? QStringLiteral("m") : QStringLiteral("in");
}

std::string ReportUnitWord(UnitSystem units)
{
    return units == UnitSystem::Metric ? " meters" : " inches";
}

std::optional<double> ParseDimension(const QString& text)
{
    return Module1::ReadNumber(text);
}

Module1::NumberBox LengthBox(const QString& name, UnitSystem units)
{
    if (units == UnitSystem::Metric)
        return {.name = name, .min = 0.001, .max = 30.0, .unit = QStringLiteral("m")};
    return {.name = name, .min = 0.04, .max = 1200.0, .unit = QStringLiteral("in")};
}

Module1::NumberBox FrequencyBox()
{
    return {.name = QStringLiteral("Frequency"), .min = 10.0, .max = 20000.0, .unit = QStringLiteral("Hz")};
}

Module1::NumberBox InsulationBox()
{
    return {.name = QStringLiteral("Adiabetic % Vol"), .min = 0.0, .max = 100.0, .unit = QStringLiteral("%")};
}

namespace {

// The boxes of one calculation, checked as the design's messages go: every
// text a number first, then every length and frequency above 0, then each
// box within its range. On a refusal `error` is the message and `detail`
// names the box and its range.
struct BoxReading {
    std::vector<double> values; // as typed: the calculation takes them at double precision
    // Empty exactly when every box was read; the designs test this rather than values.
    QString error;
    QString detail;
};

struct BoxToRead {
    // Refers to the caller's string, which must outlive the ReadBoxes call.
    const QString& text;
    Module1::NumberBox box;
    bool aboveZero; // checked with the design's own message first
};

// Three passes, so the kind of fault picks the message before the box does. With a tube diameter
// of 0 and a frequency of letters, the non-numeric message wins and names the frequency box.
// Values are pushed only in the last pass, so on success they stand in the given box order and
// callers index them by position.
BoxReading ReadBoxes(std::initializer_list<BoxToRead> boxes, const QString& nonNumeric, const QString& notAboveZero)
{
    BoxReading out;
    // Every refusal clears values and returns a copy of out, so a caller never sees a partial
    // list. A decimal point hint, when there is one, goes on its own line under the range rule.
    const auto refuse = [&out](const QString& error, const Module1::NumberBox& box, const QString& typed) {
        out.error = error;
        out.detail = Module1::NumberRule(box);
        const QString hint = Module1::DecimalPointHint(typed);
        if (!hint.isEmpty())
            out.detail += QLatin1Char('\n') + hint;
        out.values.clear();
        return out;
    };
    for (const BoxToRead& b : boxes)
        if (!ParseDimension(b.text))
            return refuse(nonNumeric, b.box, b.text);
    for (const BoxToRead& b : boxes)
        if (b.aboveZero && !(*ParseDimension(b.text) > 0))
            return refuse(notAboveZero, b.box, b.text);
    for (const BoxToRead& b : boxes) {
        Zyl::ShownMessage refusal;
        // The shared box reader's own message and detail replace the design's for a value out of
        // range.
        if (!Module1::ReadBoxNumber(b.text, b.box, &refusal)) {
            out.error = refusal.text;
            out.detail = refusal.detail;
            out.values.clear();
            return out;
        }
        // Parsed again, so the kept value is the typed double.
        out.values.push_back(*ParseDimension(b.text));
    }
    return out;
}

} // namespace

// --- Helmholtz resonator ------------------------------------------------------

HelmholtzDesign DesignHelmholtz(const HelmholtzTexts& texts, UnitSystem units)
{
    HelmholtzDesign out;
    const BoxReading read =
        ReadBoxes({{texts.tubeDiameter, LengthBox(QStringLiteral("Tube Diameter"), units), true},
                   {texts.tubeHeight, LengthBox(QStringLiteral("Tube Height"), units), true},
                   {texts.ductDiameter, LengthBox(QStringLiteral("Duct Diameter"), units), true},
                   {texts.frequency, FrequencyBox(), true},
                   {texts.insulation, InsulationBox(), false}},
                  QStringLiteral("Error: All dimensions for helmholtz resonators must be numeric"),
                  QStringLiteral("Error: All dimensions for helmholtz resonators must be larger than zero"));
    if (!read.error.isEmpty()) {
        out.error = read.error;
        out.errorDetail = read.detail;
        return out;
    }
    // Positions follow the list above: D, H, d, f, q.
    const std::optional<double> D = read.values[0];
    const std::optional<double> H = read.values[1];
    const std::optional<double> d = read.values[2];
    const std::optional<double> f = read.values[3];
    const std::optional<double> q = read.values[4];
    // With the window's defaults (12, 24 and 6 inches, 50 Hz, 0 %), c is 13500, V about 2714.3, S
    // about 28.27 and e 5.04.
    const float c = SoundSpeed(units);
    const float tube = static_cast<float>(*D * *D * Pi / 4 * *H);
    const float V = static_cast<float>((1 + *q / 100) * tube);
    const float S = static_cast<float>(*d * *d * Pi / 4);
    const float e = static_cast<float>(0.84 * *d);
    // For the defaults k is about 0.02327, so S / k^2 is about 52211 and c0 about -38530.
    const double k = 2 * Pi * *f / c;
    const float b = static_cast<float>(V - S * e);
    const float c0 = static_cast<float>(V * e - S / (k * k));
    // Checked before the discriminant: b below zero means a duct of length e alone would take more
    // than V.
    if (b < 0) {
        out.error = QStringLiteral("Make duct diameter smaller");
        return out;
    }
    // With c0 negative the discriminant is below b^2, so the shorter root is positive. With c0 of
    // 0 or more it is not positive, which is the case ductLengthText shows as two blanks.
    const float discriminant = static_cast<float>(static_cast<double>(b) * b + 4.0 * S * c0);
    if (discriminant < 0) {
        out.error = QStringLiteral("Make duct diameter smaller or make tube volume larger");
        return out;
    }
    const double root = std::sqrt(static_cast<double>(discriminant));
    // With the defaults, b is about 2571.8 and root about 1502.2, giving L about 18.91 and L + e
    // about 23.95.
    const float L = static_cast<float>((b - root) / (2.0 * S));
    const float effective = L + e;
    out.volume = V;
    out.ductArea = S;
    out.endCorrection = e;
    out.b = b;
    out.c0 = c0;
    out.ductLength = L;
    out.longerRoot = static_cast<float>((b + root) / (2.0 * S));
    // Taken with the effective length and the whole volume V; the defaults give roughly 255.
    out.q = 2 * Pi * std::sqrt(V * std::pow(static_cast<double>(effective), 3) / std::pow(static_cast<double>(S), 3));
    out.ductLengthText = L > 0 ? Plain(CutFloat(L, 2)) : QStringLiteral("  ");
    // A single's seven digits, as the figure is one: a huge Q of a thin
    // duct in a wide tube stays short enough to read whole.
    out.qText = QString::fromStdString(PlainNumberText(static_cast<float>(std::trunc(out.q * 10) / 10)));
    // Set after every figure, so the caller shows the design and this warning together.
    if (L > *H)
        out.warning = QStringLiteral("The duct is longer than the tube and does not fit inside it. "
                                     "Make the duct diameter smaller or the tube larger.");
    return out;
}

// --- quadratic-residue diffuser -----------------------------------------------

std::int32_t IsPrime(std::int32_t n)
{
    // For n = 3, 2.5 rounds to 2, so only 2 is tried and 3 counts as prime. For n = 9, 5.5 rounds
    // to 6 and 3 divides it.
    const std::int32_t m = RoundHalfEven(n / 2.0 + 1);
    if (m < 2)
        return 1;
    for (std::int32_t i = 2; i <= m; ++i)
        if (n % i == 0)
            return 0;
    return 1;
}

DiffuserDesign DesignDiffuser(const QString& widthText, const QString& wellWidthText, UnitSystem units)
{
    DiffuserDesign out;
    // Set before any check, so a refused calculation leaves each result box one blank.
    const QString blank = QStringLiteral(" ");
    out.lowerText = out.upperText = out.depthText = blank;
    const BoxReading read = ReadBoxes({{widthText, LengthBox(QStringLiteral("Width (=Height)"), units), true},
                                       {wellWidthText, LengthBox(QStringLiteral("Well Width"), units), true}},
                                      QStringLiteral("Diffuser input dimensions must be numeric"),
                                      QStringLiteral("Input dimensions must be larger than zero"));
    if (!read.error.isEmpty()) {
        out.error = read.error;
        out.errorDetail = read.detail;
        return out;
    }
    const std::optional<double> w = read.values[0];
    const std::optional<double> ww = read.values[1];
    const float ratio = static_cast<float>(*w / *ww);
    // Refused here before anything is computed, so passedChecks stays false.
    if (ratio < 3) {
        out.error = QStringLiteral("Make Diffuser Width Larger or Well Width Smaller");
        return out;
    }
    out.passedChecks = true;
    const float c = SoundSpeed(units);
    out.width = static_cast<float>(*w);
    out.wellWidth = static_cast<float>(*ww);
    // With w = 37 and ww = 1 inch, upper is 13500 / 1.5 = 9000 Hz and lower is 13500 / 37, about
    // 364.9 Hz, shown as 364 after Trunc. Depth is 9.25.
    out.upperFrequency = static_cast<float>(c / (1.5 * *ww));
    out.lowerFrequency = static_cast<float>(c / *w);
    out.depth = static_cast<float>(*w / 4);
    out.upperText = QString::fromStdString(NumberText(Trunc(out.upperFrequency)));
    out.lowerText = QString::fromStdString(NumberText(Trunc(out.lowerFrequency)));
    out.depthText = QString::fromStdString(NumberText(CutFloat(out.depth, 2)));
    // Returns before factors and wellDepths are sized, so they stay empty while the range and
    // depth texts are kept.
    if (ratio >= MaxWidthRatio) {
        out.error = QStringLiteral(" Make Well width larger or diffuser width smaller");
        return out;
    }
    // A ratio of at least 3 rounds to an N of at least 3, and 3 passes IsPrime. The loop keeps its
    // last hit, the largest; N = 37 gives p = 37.
    out.widthRatio = RoundHalfEven(*w / *ww);
    for (std::int32_t n = 1; n <= out.widthRatio; ++n)
        if (IsPrime(n) == 1)
            out.prime = n;
    const std::int32_t p = out.prime;
    out.factors.resize(static_cast<std::size_t>(p) + 1);
    out.wellDepths.resize(static_cast<std::size_t>(p) + 1);
    // p + 1 entries, because n = p gives p^2 mod p = 0, the same factor as well 0.
    for (std::int32_t n = 0; n <= p; ++n) {
        const std::int32_t s = n * n % p;
        out.factors[static_cast<std::size_t>(n)] = s;
        out.wellDepths[static_cast<std::size_t>(n)] = static_cast<float>(static_cast<double>(s) / p * *w / 4);
    }
    // p >= 3, so some well has a depth and the scaling divides by no zero.
    const float deepest = *std::max_element(out.wellDepths.begin(), out.wellDepths.end());
    // With p = 37 the largest residue is 36, so the raw deepest is 36/37 of 9.25, and a scale of
    // 37/36 makes it exactly 9.25.
    const float scale = static_cast<float>(out.depth / deepest);
    for (float& depth : out.wellDepths)
        depth = static_cast<float>(depth * scale);
    return out;
}

std::string DiffuserReport(const DiffuserDesign& design, UnitSystem units)
{
    // The unit word carries its own leading blank, so it is appended straight after each number.
    const std::string u = ReportUnitWord(units);
    const std::string eol = "\r\n";
    std::string out = "ZYL version 5 DeviceDesigner Program Output" + eol;
    out += "See Program Help Files for interpretation" + eol;
    out += " " + eol;
    // One line per entry of factors, so a design without wells yields only the headings and the
    // three dimension lines.
    for (std::size_t n = 0; n < design.factors.size(); ++n)
        out += "Well Number " + PlainNumberText(static_cast<std::int32_t>(n)) + "   " +
               "WellDepth = " + PlainNumberText(design.wellDepths[n]) + u +
               "  Proportionality Factor = " + PlainNumberText(design.factors[n]) + eol;
    out += " " + eol;
    out += "Diffuser Depth = " + PlainNumberText(design.width / 4) + u + eol;
    out += "Diffuser Width (= Height) = " + PlainNumberText(design.width) + u + eol;
    out += "Well Width = " + PlainNumberText(design.wellWidth) + u + eol;
    return out;
}

// --- writing the report ---------------------------------------------------------

ReportSave SaveDiffuserReport(const DiffuserDesign& design, UnitSystem units, const SaveFileChooser& choose)
{
    ReportSave out;
    // Loops only when the overwrite question is answered Cancel, which reopens the file dialog.
    for (;;) {
        // A cancelled dialog writes nothing (it is no "Device.txt" in
        // whatever folder happens to be current).
        const QString path = choose(ReportDialogTitle, ReportPresetName, ReportFilter);
        if (path.isEmpty())
            return out;
        if (Module1::FileExists(path)) {
            const MsgAnswer answer = AskWarning(OverwriteQuestion(path), MsgButtons::YesNoCancel);
            if (answer == MsgAnswer::Cancel)
                continue;
            // No, or any answer other than Yes and Cancel, leaves result Cancelled from the
            // ReportSave default and writes nothing.
            if (answer != MsgAnswer::Yes)
                return out;
        }
        QString reason;
        // SafeWriteFile's reason text goes into the notice. path is set only on Written.
        if (!SafeWriteFile(path, DiffuserReport(design, units), &reason)) {
            ShowNotice(QStringLiteral("The design could not be written to %1: %2").arg(path, reason));
            out.result = ReportResult::Failed;
            return out;
        }
        out.result = ReportResult::Written;
        out.path = path;
        return out;
    }
}

} // namespace Zyl::Designer
