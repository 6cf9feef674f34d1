/*
 * Holds INI text of the kind QSettings reads and writes in memory, and converts it in both
 * directions. parse scans the bytes one line at a time. It decodes section names and keys with
 * unescapedKey, and each value with parsedValue, which hands the text to textVariant. text() runs
 * the reverse path through escapedKey, variantText and escapedString. Every value lives in
 * m_sections, keyed first by section and then by key; contains, value and setValue reach it
 * through splitKey. ReadSettingsFile and WriteSettingsFile wrap the two directions with the
 * bounded reader and the safe writer, both held to the same byte limit.
 */
#include "platform/files/IniSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <limits>
#include <optional>
#include <vector>

namespace Files {

namespace {

bool isHexDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isOctalDigit(char32_t c)
{
    return c >= '0' && c <= '7';
}

// --- keys ------------------------------------------------------------------------------------

// Letters, digits, '_', '-' and '.' stand as they are; '/' becomes '\';
// everything else is %XX, or %UXXXX above Latin-1.
QByteArray escapedKey(const QString& key)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // The loop walks UTF-16 code units, so a character beyond the first 65536 is written as two %U
    // escapes, one for each surrogate.
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == '.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            // The byte is written as two upper-case hex digits: a space, 0x20, gives "%20", and
            // code unit 0xE9 gives "%E9".
            out += '%';
            out += hex[c / 16];
            out += hex[c % 16];
        } else {
            // The unit is written as four hex digits, most significant first, so code unit 0x4E2D
            // gives "%U4E2D".
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
    }
    return out;
}

// Reverses escapedKey. A backslash becomes '/', and each %XX or %UXXXX becomes one code unit. Runs
// of other bytes are decoded as UTF-8.
QString unescapedKey(const QByteArray& bytes)
{
    QString out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const char c = bytes.at(i);
        if (c == '\\') {
            out += QLatin1Char('/');
            ++i;
        } else if (c == '%' && i + 1 < bytes.size()) {
            const bool wide = bytes.at(i + 1) == 'U';
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype from = i + (wide ? 2 : 1);
            // All of the digits must be present and must be hex. Otherwise the '%' stands for
            // itself and scanning resumes at the next byte, so "%G1" comes back as "%G1".
            bool ok = from + digits <= bytes.size();
            for (qsizetype k = from; ok && k < from + digits; ++k)
                ok = isHexDigit(static_cast<unsigned char>(bytes.at(k)));
            if (ok) {
                out += QChar(static_cast<char16_t>(bytes.mid(from, digits).toUInt(nullptr, 16)));
                i = from + digits;
            } else {
                out += QLatin1Char('%');
                ++i;
            }
        } else {
            // A run stops at the next '\' or '%'. No byte of a multibyte UTF-8 sequence equals
            // either one, so no sequence is ever split between runs.
            qsizetype j = i + 1;
            while (j < bytes.size() && bytes.at(j) != '\\' && bytes.at(j) != '%')
                ++j;
            out += QString::fromUtf8(bytes.mid(i, j - i));
            i = j;
        }
    }
    return out;
}

// --- values ----------------------------------------------------------------------------------

void escapedString(const QString& text, QByteArray& out)
{
    // start marks where this value begins in out, so the quotes wrap only the value, even though
    // out already holds the key and '='.
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    // Texts in the @ByteArray( and @Variant( forms are written byte by byte, with \x escapes from
    // 0x7F up. All other texts are written as UTF-8.
    const bool utf8 = !(text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant(")));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar qc = text.at(i);
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // After \0 or a \x escape, a following hex digit would be read as part of that escape, so
        // it is escaped too. This branch leaves the flag set, so a whole run of hex digits is
        // escaped: code units 0x01, 'a', 'b' give "\x1\x61\x62".
        if (escapeNextIfDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case 0:
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += static_cast<char>(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfDigit = true;
            } else if (utf8 && qc.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                // A character beyond the first 65536 as one UTF-8 sequence:
                // taken a half at a time it would be written as "??".
                out += text.mid(i, 2).toUtf8();
                ++i;
            } else if (utf8) {
                out += QString(qc).toUtf8();
            } else {
                // Only the byte-array forms reach this line, and here c lies between 0x20 and
                // 0x7E.
                out += static_cast<char>(c);
            }
        }
    }
    // Quotes are added when the text holds ';', ',' or '=', or when its escaped form starts or
    // ends with a space, since the reader drops unquoted spaces at either end. An empty value gets
    // no quotes.
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// Gives the text for one value. Invalid values, byte arrays, rectangles, sizes and points get the
// @-forms that textVariant parses back. Anything else goes through QVariant::toString.
QString variantText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        // fromLatin1 maps each byte to one code unit, and escapedString's byte-array mode turns
        // each unit back into a single byte.
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(v.toByteArray()) + QLatin1Char(')');
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: {
        QString text = v.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        // A leading '@' is doubled so the reader does not take the text for an @-form: "@x" is
        // written as "@@x" and read back as "@x".
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    }
}

// The arguments of "@Rect(1 2 3 4)" as ints: none when their count is not
// `count` or one is no number an int holds.
std::optional<std::vector<int>> intArguments(const QString& text, qsizetype open, qsizetype count)
{
    // open is the index of '(', and the slice drops it along with the final ')'. For "@Rect(1 2 3
    // 4)", open 5 and size 14 give mid(6, 7), which is "1 2 3 4".
    const QStringList a = text.mid(open + 1, text.size() - open - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Empty parts are skipped, so repeated spaces count as one separator.
    if (a.size() != count)
        return std::nullopt;
    std::vector<int> values;
    for (const QString& s : a) {
        bool ok = false;
        values.push_back(s.toInt(&ok));
        if (!ok)
            return std::nullopt;
    }
    return values;
}

// Whether QRect can hold a rectangle at `start` of `extent`: it keeps the
// last column or row as start + extent - 1 and gives the extent back as
// last - start + 1, each in an int.
bool fitsRect(qint64 start, qint64 extent)
{
    // The sums are taken in qint64, so they cannot overflow. Example: start 2147483000 with extent
    // 1000 gives 2147484000, which is above INT_MAX, so the rectangle is refused. An extent of
    // INT_MIN fails the last test, because extent - 1 lies below INT_MIN.
    constexpr qint64 least = std::numeric_limits<int>::min();
    constexpr qint64 most = std::numeric_limits<int>::max();
    return start + extent >= least + 1 && start + extent <= most && extent - 1 >= least;
}

// Reverses variantText. Text that does not start with '@' is returned unchanged, and an @-form is
// decoded only when it ends with ')'.
QVariant textVariant(const QString& text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.mid(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.mid(8, text.size() - 9);
        if (text == QLatin1String("@Invalid()"))
            return {};
        // A rectangle, size or point with a number no int holds, or one
        // whose far edge lies beyond an int, is none at all: its users
        // compute with its edges in ints.
        if (text.startsWith(QLatin1String("@Rect("))) {
            const auto a = intArguments(text, 5, 4);
            if (a && fitsRect((*a)[0], (*a)[2]) && fitsRect((*a)[1], (*a)[3]))
                return QRect((*a)[0], (*a)[1], (*a)[2], (*a)[3]);
            return {};
        }
        if (text.startsWith(QLatin1String("@Size("))) {
            const auto a = intArguments(text, 5, 2);
            if (a)
                return QSize((*a)[0], (*a)[1]);
            return {};
        }
        if (text.startsWith(QLatin1String("@Point("))) {
            const auto a = intArguments(text, 6, 2);
            if (a)
                return QPoint((*a)[0], (*a)[1]);
            return {};
        }
    }
    // An unrecognised @-text stays as written, except that a leading "@@" loses one '@'.
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// Drops trailing spaces and tabs, but never below limit, which protects characters that came from
// escapes or a closing quote. For 'a', a tab written as "\t", then a space, with limit 2, the
// result is 'a' and the tab.
void chopTrailingSpaces(QString& s, qsizetype limit)
{
    qsizetype n = s.size();
    while (n > limit && (s.at(n - 1) == QLatin1Char(' ') || s.at(n - 1) == QLatin1Char('\t')))
        --n;
    s.truncate(n);
}

// A value's text: quotes and escapes resolved, spaces around it dropped,
// unquoted commas separating a list.
QVariant parsedValue(const QByteArray& bytes)
{
    // The whole value is decoded from UTF-8 first, so escapes produce code units, not bytes.
    const QString str = QString::fromUtf8(bytes);
    QString current;
    QStringList list;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    auto skipSpaces = [&] {
        while (i < str.size() && (str.at(i) == QLatin1Char(' ') || str.at(i) == QLatin1Char('\t')))
            ++i;
    };
    skipSpaces();
    // chopLimit is the length current had after the last escape or closing quote. Trailing blanks
    // are trimmed only back to that point.
    qsizetype chopLimit = 0;
    while (i < str.size()) {
        const char16_t c = str.at(i).unicode();
        if (c == '\\') {
            ++i;
            if (i >= str.size())
                break;
            const char16_t e = str.at(i++).unicode();
            static const char16_t codes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                                {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                                {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto& code : codes)
                if (e == code[0]) {
                    current += QChar(code[1]);
                    done = true;
                    break;
                }
            if (!done) {
                // Octal and hex escapes take as many digits as follow them. "\101" builds 1, then
                // 8, then 65, and "\x41" gives 0x41. toUInt in base 16 also reads the digits 0 to
                // 7 correctly.
                if (e == 'x' || isOctalDigit(e)) {
                    const int base = e == 'x' ? 16 : 8;
                    char16_t v = e == 'x' ? 0 : static_cast<char16_t>(e - '0');
                    while (i < str.size() &&
                           (base == 16 ? isHexDigit(str.at(i).unicode()) : isOctalDigit(str.at(i).unicode()))) {
                        v = static_cast<char16_t>(v * base + QString(str.at(i)).toUInt(nullptr, 16));
                        ++i;
                    }
                    current += QChar(v);
                } else if (e == '\n' || e == '\r') {
                    // A line continued on the next.
                    if (i < str.size() && (str.at(i) == QLatin1Char('\n') || str.at(i) == QLatin1Char('\r')) &&
                        str.at(i).unicode() != e)
                        ++i;
                }
            }
            chopLimit = current.size();
        } else if (c == '"') {
            ++i;
            // quoted records that the current item held quotes anywhere. Such an item is never
            // trimmed at its end.
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = current.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(current, chopLimit);
            // A comma outside quotes makes the value a list, even with a single item before it:
            // "a," gives two texts, "a" and an empty one.
            isList = true;
            list.append(current);
            current.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            // A plain run stops at the next '\', '"' or ',', because each of those needs its own
            // handling.
            qsizetype j = i + 1;
            while (j < str.size() && str.at(j) != QLatin1Char('\\') && str.at(j) != QLatin1Char('"') &&
                   str.at(j) != QLatin1Char(','))
                ++j;
            current += QStringView(str).mid(i, j - i);
            i = j;
        }
    }
    if (!quoted)
        chopTrailingSpaces(current, chopLimit);
    if (!isList)
        return textVariant(current);
    list.append(current);
    QVariantList values;
    for (const QString& s : list)
        values.append(textVariant(s));
    // A list of texts reads back as the texts QSettings gives.
    bool allText = true;
    for (const QVariant& v : values)
        allText = allText && v.typeId() == QMetaType::QString;
    // Example: "1, 2" gives the QStringList {"1", "2"}, while "@Size(1 2), x" gives a QVariantList
    // holding a QSize and a text.
    return allText ? QVariant(list) : QVariant(values);
}

// "section/key" split at its first '/'; no section is [General].
std::pair<QString, QString> splitKey(const QString& key)
{
    // Leading slashes are dropped first. "a/b/c" gives section "a" and key "b/c", and "/x" gives
    // section "" and key "x".
    QString k = key;
    while (k.startsWith(QLatin1Char('/')))
        k.remove(0, 1);
    const qsizetype slash = k.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), k};
    return {k.left(slash), k.mid(slash + 1)};
}

} // namespace

// Clears the earlier contents, then scans the bytes. After the first problem it keeps going, so
// every key that parses is stored even when false is returned.
bool IniSettings::parse(const Bytes& bytes, QString* error)
{
    m_sections.clear();
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    // A UTF-8 byte order mark at the start is skipped.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString section;
    QString firstError;
    auto broken = [&](qsizetype at, const QString& what) {
        if (firstError.isEmpty())
            firstError = QStringLiteral("line %1 %2").arg(data.left(at).count('\n') + 1).arg(what);
    };
    const qsizetype n = data.size();
    qsizetype i = 0;
    // isSpace includes CR and LF, so the skip at the top of the loop also passes over blank lines.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < n) {
        // Blank lines and the spaces before a line's first character.
        while (i < n && isSpace(data.at(i)))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        if (data.at(i) == ';') {
            while (i < n && data.at(i) != '\n' && data.at(i) != '\r')
                ++i;
            continue;
        }
        if (data.at(i) == '[') {
            qsizetype end = i + 1;
            while (end < n && data.at(end) != ']' && data.at(end) != '\n' && data.at(end) != '\r')
                ++end;
            // An unclosed '[' is reported, and scanning resumes at the end of its line with the
            // previous section still current.
            if (end >= n || data.at(end) != ']') {
                broken(start, QStringLiteral("opens a section without closing it"));
                i = end;
                continue;
            }
            const QByteArray name = data.mid(start + 1, end - start - 1).trimmed();
            // [General] in any case is the unnamed section. "%General" is the form text() writes
            // for a section whose name is "general" in any case, and it reads back as "General".
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QStringLiteral("General");
            else
                section = unescapedKey(name);
            // Anything after ']' on the same line is ignored.
            i = end + 1;
            while (i < n && data.at(i) != '\n' && data.at(i) != '\r')
                ++i;
            continue;
        }
        // A key's line ends at a line end or a ';' outside quotes; a
        // backslash carries it over a line end.
        qsizetype equals = -1;
        bool inQuotes = false;
        qsizetype end = i;
        while (end < n) {
            const char c = data.at(end);
            // Only the first '=' splits key from value; any later ones belong to the value.
            if (c == '=' && equals < 0) {
                equals = end;
            } else if (c == '\\' && end + 1 < n) {
                ++end;
                if ((data.at(end) == '\n' && end + 1 < n && data.at(end + 1) == '\r') ||
                    (data.at(end) == '\r' && end + 1 < n && data.at(end + 1) == '\n'))
                    ++end;
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if ((c == '\n' || c == '\r') && !inQuotes) {
                break;
            } else if (c == ';' && !inQuotes) {
                break;
            }
            ++end;
        }
        i = end;
        // The rest of a line after its comment.
        while (i < n && data.at(i) != '\n' && data.at(i) != '\r')
            ++i;
        // A line without '=' is reported and skipped.
        if (equals < 0) {
            broken(start, QStringLiteral("is neither a section, a key nor a comment"));
            continue;
        }
        const QString key = unescapedKey(data.mid(start, equals - start).trimmed());
        // A key that is empty after trimming is dropped without an error.
        if (key.isEmpty())
            continue;
        // A repeated key replaces its earlier value. m_sections[section] creates the section on
        // its first use.
        m_sections[section][key] = parsedValue(data.mid(equals + 1, end - equals - 1));
    }
    if (!firstError.isEmpty()) {
        if (error)
            *error = firstError;
        return false;
    }
    return true;
}

// find is used so that looking up a key never inserts an empty section.
bool IniSettings::contains(const QString& key) const
{
    const auto [section, name] = splitKey(key);
    const auto s = m_sections.find(section);
    return s != m_sections.end() && s->second.count(name) != 0;
}

QVariant IniSettings::value(const QString& key, const QVariant& fallback) const
{
    const auto [section, name] = splitKey(key);
    const auto s = m_sections.find(section);
    if (s == m_sections.end())
        return fallback;
    const auto v = s->second.find(name);
    return v == s->second.end() ? fallback : v->second;
}

// Creates the section if it is absent and replaces any earlier value of the key.
void IniSettings::setValue(const QString& key, const QVariant& value)
{
    const auto [section, name] = splitKey(key);
    m_sections[section][name] = value;
}

// std::map keeps names sorted, so the empty name of [General] comes first and keys follow in
// QString order.
Bytes IniSettings::text() const
{
    QByteArray out;
    bool first = true;
    for (const auto& [section, keys] : m_sections) {
        // Sections without keys are left out, and a blank line separates the sections that are
        // written.
        if (keys.empty())
            continue;
        if (!first)
            out += '\n';
        first = false;
        QByteArray name;
        if (section.isEmpty())
            name = "General";
        else if (section.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
            name = "%General";
        else
            name = escapedKey(section);
        out += '[' + name + "]\n";
        for (const auto& [key, value] : keys) {
            out += escapedKey(key);
            out += '=';
            // A list is written as its items joined by ", ", each escaped and quoted on its own.
            // An empty list is written as "@Invalid()", which parse reads back as an invalid
            // QVariant.
            if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList) {
                const QVariantList items = value.toList();
                if (items.isEmpty())
                    out += "@Invalid()";
                for (qsizetype k = 0; k < items.size(); ++k) {
                    if (k > 0)
                        out += ", ";
                    escapedString(variantText(items[k]), out);
                }
            } else {
                escapedString(variantText(value), out);
            }
            out += '\n';
        }
    }
    return Bytes(out.begin(), out.end());
}

SettingsFileRead ReadSettingsFile(const QString& path, IniSettings* out, QString* error, qint64 maxBytes)
{
    *out = IniSettings();
    // A link that names no file yet is as good as no file; a loop of links
    // is a file that cannot be read.
    if (NoFileAt(path))
        return SettingsFileRead::Missing;
    Bytes bytes;
    if (!ReadWholeFile(path, &bytes, error, maxBytes))
        return SettingsFileRead::Refused;
    QString cause;
    if (!out->parse(bytes, &cause)) {
        *out = IniSettings();
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, cause);
        return SettingsFileRead::Refused;
    }
    return SettingsFileRead::Read;
}

bool WriteSettingsFile(const QString& path, const IniSettings& settings, QString* error,
                       const ReplaceProtected& replaceProtected, qint64 maxBytes)
{
    // Each space of a key read back is written as "%20": a file near the
    // bound when read may pass it when written, and the next start would
    // refuse what this one wrote.
    const Bytes text = settings.text();
    if (static_cast<qint64>(text.size()) > maxBytes) {
        if (error)
            *error = QStringLiteral("Cannot write %1: the settings take %2 bytes, more than the %3 a settings file may "
                                    "hold")
                         .arg(path)
                         .arg(text.size())
                         .arg(maxBytes);
        return false;
    }
    // Missing parent folders are created before the write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SafeWriteFile(path, reinterpret_cast<const char*>(text.data()), static_cast<qint64>(text.size()), error,
                         replaceProtected);
}

} // namespace Files
