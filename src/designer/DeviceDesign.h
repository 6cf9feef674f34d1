#pragma once
// The device designer's calculations without widgets: the Helmholtz
// resonator (duct length and quality factor of a closed tube with a duct
// standing inside it), the quadratic-residue diffuser (frequency range,
// prime, well depths) and the diffuser's design report.
//
// Lengths are in the unit system's length unit (inches or metres) and are
// never converted: switching units only changes the speed of sound and the
// unit words. Intermediates are 32-bit floats where the original design
// rounds them so, which the shown figures depend on. Texts are made here,
// so that the window only places them.
//
// Not here: the window (designer/ui/DeviceDesigner.h), which shows the
// messages these functions return.

#include "display/Exports.h"
#include "document/Module1Services.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zyl::Designer {

enum class UnitSystem : std::int32_t { Imperial = 0, Metric = 1 };

inline constexpr float Pi = 3.1415927f;

// 13500 inches per second, or 344 metres per second.
float SoundSpeed(UnitSystem units);
// The unit labels beside the length boxes: "in" or "m".
QString UnitLabel(UnitSystem units);
// The unit word of the report: " inches" or " meters" (blank included).
std::string ReportUnitWord(UnitSystem units);

// The value of a typed dimension, read as every box reads one
// (Module1::ReadNumber). nullopt for anything else (empty text, letters,
// grouping separators, infinities).
std::optional<double> ParseDimension(const QString& text);

// What each box takes, named as its label reads. Lengths from 1 mm to
// 30 m, or 0.04 to 1200 inches (a room's devices, from a slot to a wall);
// the frequency 10 to 20000 Hz; the insulation 0 to 100 % of the tube
// volume (a share: a negative one would leave no cavity).
Module1::NumberBox LengthBox(const QString& name, UnitSystem units);
Module1::NumberBox FrequencyBox();
Module1::NumberBox InsulationBox();

// --- Helmholtz resonator ------------------------------------------------------

// The five boxes as typed: tube diameter D, tube height H, duct diameter d
// (lengths), frequency f in Hz, and the insulation q in per cent of the
// tube volume.
struct HelmholtzTexts {
    QString tubeDiameter;
    QString tubeHeight;
    QString ductDiameter;
    QString frequency;
    QString insulation;
};

struct HelmholtzDesign {
    // Empty when the design was computed; otherwise the message to show,
    // and the result boxes keep what they showed. A refused box is named,
    // with what it takes, in errorDetail (shown below the message).
    QString error;
    QString errorDetail;
    // The figures (valid when error is empty), in the current length unit.
    float volume = 0;        // V = (1 + q/100) * pi D^2 H / 4, the tube with its insulation
    float ductArea = 0;      // S = pi d^2 / 4
    float endCorrection = 0; // e = 0.84 d
    float b = 0;             // V - S e
    float c0 = 0;            // V e - S / k^2, k = 2 pi f / c
    float ductLength = 0;    // L, the shorter root; not positive when no duct is short enough
    float longerRoot = 0;    // the other root (no design: the cavity would be gone)
    double q = 0;            // radiation-limited quality factor, unitless
    // The boxes: L cut to two decimals (two blanks when L <= 0) and Q cut
    // to one, in plain number text ("18.91", "255.2").
    QString ductLengthText;
    QString qText;
    // Set when the duct comes out longer than the tube that has to hold it:
    // the design is shown with this message.
    QString warning;
};

// The duct length that tunes the resonator to f, and its Q.
//
// Textbook Helmholtz resonance f0 = (c / 2 pi) sqrt(S / (Vc L')), with the
// cavity Vc = V - S L beside the duct standing inside the tube and the
// effective duct length L' = L + e; e = 0.84 d is the end correction of
// 0.84 of the radius at each end (a flanged end adds 8a/3pi ~ 0.85 a).
// Solved for L this is -S L^2 + b L + c0 = 0; its shorter root is the
// design. Q = 2 pi sqrt(V (L'/S)^3) is the radiation-limited quality
// factor, taken with the whole tube volume V (the cavity would give a
// little less), and is reported even when L <= 0.
//
// Errors: a text that is no number; D, H, d or f not above 0; a box
// outside what it takes (its rule, e.g. "Frequency must be a number from
// 10 to 20000 Hz"); b < 0
// ("Make duct diameter smaller"); a negative discriminant b^2 + 4 S c0 (no
// duct length reaches f).
HelmholtzDesign DesignHelmholtz(const HelmholtzTexts& texts, UnitSystem units);

// --- quadratic-residue diffuser -----------------------------------------------

// Largest diffuser width over well width that gets wells (exclusive).
inline constexpr float MaxWidthRatio = 1000.0f;

// 1 or 0 by a trial division up to n/2 + 1 (rounded halves to even), which
// counts 0, 1 and every n below 2 as prime and 2 as not; for the n >= 3
// that the diffuser asks about it is the ordinary test.
std::int32_t IsPrime(std::int32_t n);

struct DiffuserDesign {
    // Empty when the checks passed; otherwise the message to show. On a
    // failed check the three result texts are one blank each; on too many
    // wells the range and depth are computed and shown, but no wells. A
    // refused box is named, with what it takes, in errorDetail.
    QString error;
    QString errorDetail;
    // False when a check failed (the texts are blanks); true on success
    // and on too many wells.
    bool passedChecks = false;
    float width = 0;             // w, the diffuser's width (= height)
    float wellWidth = 0;         // ww
    float upperFrequency = 0;    // c / (1.5 ww), Hz
    float lowerFrequency = 0;    // c / w (the deepest well a quarter wave), Hz
    float depth = 0;             // w / 4
    std::int32_t widthRatio = 0; // N = w / ww rounded, halves to even
    std::int32_t prime = 0;      // p, the largest "prime" in 1..N
    // Wells 0..p (well p repeats well 0): s(n) = n^2 mod p and the depths
    // in proportion to s(n), the deepest exactly w / 4. Empty without wells.
    std::vector<std::int32_t> factors;
    std::vector<float> wellDepths;
    // The boxes: frequencies cut to whole hertz and the depth cut to two
    // decimals, with a sign place (" 9000", " 364", " 9.25").
    QString lowerText;
    QString upperText;
    QString depthText;
};

// Checks w and ww and computes the diffuser. The range is a rule of thumb:
// from the frequency whose quarter wave is the deepest well to the one
// whose wave is 1.5 well widths.
// Errors, in this order: a text that is no number; w or ww not above 0;
// w or ww outside LengthBox; w / ww below 3; w / ww of MaxWidthRatio or more (range and depth kept).
DiffuserDesign DesignDiffuser(const QString& widthText, const QString& wellWidthText, UnitSystem units);

// The report of a diffuser with wells, CR LF after every line, numbers in
// plain number text.
std::string DiffuserReport(const DiffuserDesign& design, UnitSystem units);

// --- writing the report ---------------------------------------------------------

inline const QString ReportDialogTitle = QStringLiteral("Save Diffuser Design");
inline const QString ReportPresetName = QStringLiteral("Device.txt");
inline const QString ReportFilter = QStringLiteral("text files (*.txt)|*.txt");

enum class ReportResult {
    Written,   // the file holds the report
    Cancelled, // dialog cancelled or overwrite declined: nothing written
    Failed,    // the write failed (message shown); an old file stays whole
};

struct ReportSave {
    ReportResult result = ReportResult::Cancelled;
    QString path; // the file written
};

// Asks for the file, asks before replacing one (Yes writes, No writes
// nothing, Cancel asks for the file again), writes the report of `design`
// (which must have wells) and reports a failed write.
ReportSave SaveDiffuserReport(const DiffuserDesign& design, UnitSystem units, const SaveFileChooser& choose);

} // namespace Zyl::Designer
