/*
 * Reads and checks numbers typed into boxes, and keeps the program-wide settings files. ReadNumber
 * turns text into a double under a fixed grammar with '.' as the decimal point. ReadBoxNumber adds
 * a box's float range, bounds and whole-number rule, and on refusal composes one message from the
 * box's texts, NumberRule and DecimalPointHint; ParseNumericInput shows that message as a notice.
 * The load and save functions move Module1's sample-rate values and colour table to and from files
 * under StartDirectory and the user's configuration folder.
 */
#include "document/Module1Services.h"

#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "document/SettingsFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <charconv>
#include <cmath>
#include <string>

namespace modGetFNam {

QString GetFileName(const QString& path)
{
    // Whichever separator comes last wins: "C:\\take/a.wav" is cut at the '/' and gives "a.wav".
    // With neither separator, both indexes are -1 and the whole text is returned.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString StripExtension(const QString& name)
{
    // The first dot, not the last: "take.1.wav" gives "take".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace modGetFNam

namespace Module1 {

bool FileExists(const QString& path)
{
    // The empty check comes first; QFileInfo::exists is also true for a folder.
    return !path.isEmpty() && QFileInfo::exists(path);
}

std::optional<double> ReadNumber(const QString& text)
{
    const QString t = text.trimmed();
    std::string ascii; // the number with '.' as its separator, for from_chars
    // The extra two leave room for the '0's added around a bare point.
    ascii.reserve(static_cast<std::size_t>(t.size()) + 2);
    qsizetype i = 0;
    const auto digit = [&t](qsizetype at) {
        return at < t.size() && t[at] >= QLatin1Char('0') && t[at] <= QLatin1Char('9');
    };
    // A '+' is read but not copied, because from_chars does not accept a leading '+'.
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        if (t[i] == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    int digits = 0;
    for (; digit(i); ++i, ++digits)
        ascii += static_cast<char>(t[i].unicode());
    // A point may have no digits on one side: ".5" becomes "0.5" and "5." becomes "5.0". The digit
    // count then covers both sides of the point.
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        if (digits == 0)
            ascii += '0';
        ascii += '.';
        int fraction = 0;
        for (; digit(i); ++i, ++fraction)
            ascii += static_cast<char>(t[i].unicode());
        if (fraction == 0)
            ascii += '0';
        digits += fraction;
    }
    // With no digit on either side of the point, as in "", "-" or ".", the text is not a number.
    if (digits == 0)
        return std::nullopt;
    // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" are refused.
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ascii += static_cast<char>(t[i++].unicode());
        if (!digit(i))
            return std::nullopt;
        for (; digit(i); ++i)
            ascii += static_cast<char>(t[i].unicode());
    }
    // Anything left after the number, such as the "abc" of "12abc" or an inner blank, refuses the
    // whole text.
    if (i != t.size())
        return std::nullopt;
    // from_chars, not strtod: the C library's reading follows the process
    // locale, which Qt sets from the environment.
    double v = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    // Example: " -.5e+2 " is copied as "-0.5e+2" and read as -50. A value beyond the double range
    // makes from_chars report an error, and any non-finite value is refused as well.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString NumberRule(const NumberBox& box)
{
    // A box's own rule replaces the composed one entirely; its name, bounds and unit then play no
    // part in the sentence.
    if (!box.rule.isEmpty())
        return box.rule;
    const auto text = [](double v) { return QString::fromStdString(Zyl::PlainNumberText(v)); };
    // Example: name "Frequency", min 20, max 20000 and unit "Hz" give "Frequency must be a number
    // from 20 to 20000 Hz".
    QString r = box.name + QStringLiteral(" must be a number ");
    if (box.aboveMin)
        r += QStringLiteral("above %1 and at most %2").arg(text(box.min), text(box.max));
    else
        r += QStringLiteral("from %1 to %2").arg(text(box.min), text(box.max));
    if (!box.unit.isEmpty())
        r += QLatin1Char(' ') + box.unit;
    return r;
}

QString DecimalPointHint(const QString& text)
{
    const QString typed = text.trimmed();
    // Only the first ',' is replaced, and the suggestion below needs it to be the only one.
    const qsizetype comma = typed.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    QString dotted = typed;
    dotted[comma] = QLatin1Char('.');
    // "1,000" may mean a thousand: no value is suggested for it.
    static const QRegularExpression grouping(QStringLiteral("^[+-]?\\d{1,3},\\d{3}$"));
    // Example: "343,5" reads as 343.5 once its comma is replaced, so the hint names that number.
    // "1,000" matches the grouping pattern and "1,2,5" has two commas, so both get the general
    // sentence.
    if (typed.count(QLatin1Char(',')) == 1 && ReadNumber(dotted) && !grouping.match(typed).hasMatch())
        return QStringLiteral("The decimal point is '.': type %1, not %2.").arg(dotted, typed);
    return QStringLiteral("The decimal point is '.', and no number holds a ','.");
}

std::optional<float> ReadBoxNumber(const QString& text, const NumberBox& box, Zyl::ShownMessage* refusal)
{
    // The message is built only when a pointer is given, and it is always OK-only with
    // ApplicationTitle. Without the window's own text, the rule is the message and the hint is its
    // detail; with it, the detail is the rule, then the hint on a second line.
    const auto refuse = [&](const QString& ownText, const QString& hint = {}) -> std::optional<float> {
        if (refusal) {
            const QString rule = NumberRule(box);
            const auto below = [&hint](const QString& first) {
                return hint.isEmpty() ? first : first.isEmpty() ? hint : first + QLatin1Char('\n') + hint;
            };
            *refusal = ownText.isEmpty()
                           ? Zyl::ShownMessage{rule, Zyl::ApplicationTitle, Zyl::MsgButtons::Ok, below({})}
                           : Zyl::ShownMessage{ownText, Zyl::ApplicationTitle, Zyl::MsgButtons::Ok, below(rule)};
        }
        return std::nullopt;
    };
    const std::optional<double> v = ReadNumber(text);
    // DecimalPointHint is empty for a text without a ',', so the detail is then empty or the rule
    // alone.
    if (!v)
        return refuse(box.nonNumericText, DecimalPointHint(text));
    // The float range is what the box can hold, and the bounds apply to
    // the float it holds (1e-320 is a double above 0, but a float of 0).
    if (std::abs(*v) > std::numeric_limits<float>::max())
        return refuse(box.outOfRangeText);
    const float f = static_cast<float>(*v);
    // Example: with min 0 and aboveMin set, 1e-320 passes the float-range test but becomes a float
    // of 0, which is refused because it equals min.
    const bool below = box.aboveMin ? !(f > box.min) : !(f >= box.min);
    if (below || !(f <= box.max))
        return refuse(box.outOfRangeText);
    // The whole-number test uses the double, so 2.5 is refused even within the bounds; the refusal
    // adds a line naming the box.
    if (box.whole && std::trunc(*v) != *v)
        return refuse(box.outOfRangeText, QStringLiteral("%1 takes whole numbers only.").arg(box.name));
    return f;
}

std::optional<float> ParseNumericInput(const QString& text, const NumberBox& box)
{
    // Because a pointer is passed, ReadBoxNumber fills refusal whenever it returns nothing.
    Zyl::ShownMessage refusal;
    const std::optional<float> v = ReadBoxNumber(text, box, &refusal);
    if (!v)
        Zyl::ShowNotice(refusal.text, refusal.detail);
    return v;
}

QString SampleRateFilePath()
{
    // StartDirectory is empty at static initialisation, so this path only names the intended file
    // once StartDirectory has been set.
    return QDir(StartDirectory).filePath(Zyl::SampleRateFileName);
}

void LoadSampleRateSettings()
{
    Zyl::SampleRateSettings s;
    QString cause;
    // Only an Unreadable result is reported. The globals take whatever s holds after the read in
    // every case, so even a failed read overwrites them.
    if (Zyl::ReadSampleRateFile(SampleRateFilePath(), &s, &cause) == Zyl::SettingsRead::Unreadable)
        Zyl::ShowNotice(
            QStringLiteral("The sample rate and buffer size are not read: %1. The defaults are used.").arg(cause));
    SampleFrequency = s.sampleFrequency;
    BufferSize = s.bufferSize;
}

bool SaveSampleRateSettings()
{
    QString error;
    if (!Zyl::WriteSampleRateFile(SampleRateFilePath(), {SampleFrequency, BufferSize}, &error)) {
        // The reason given by WriteSampleRateFile is shown as the detail below the numbered text.
        Zyl::ShowNotice(QStringLiteral("Error 23618"), error);
        return false;
    }
    return true;
}

QString UserConfigFolder()
{
    // Qt returns an empty string when this location cannot be determined; SaveColourTable refuses
    // that case.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString ColourFilePath()
{
    return QDir(UserConfigFolder()).filePath(Zyl::ColourFileName);
}

void LoadColourTable()
{
    const QString path = ColourFilePath();
    QString cause;
    // ColourTable is handed to the reader directly. Only an Unreadable result is reported, and no
    // folder is created for reading.
    if (Zyl::ReadColourFile(path, ColourTable, &cause) == Zyl::SettingsRead::Unreadable)
        Zyl::ShowNotice(QStringLiteral("The colours are not read: %1. The default colours are used.").arg(cause));
}

bool SaveColourTable(QString* error)
{
    const QString folder = UserConfigFolder();
    // mkpath creates any missing parent folders and also succeeds when the folder already exists;
    // an empty path is refused before it is tried.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("the configuration folder \"%1\" cannot be created").arg(folder);
        return false;
    }
    return Zyl::WriteColourFile(ColourFilePath(), ColourTable, error);
}

} // namespace Module1
