// The settings files' typed values ("Frame.ini", "VirtualRoom.ini"):
// rectangles, sizes and points with numbers at and beyond an int's ends,
// which random bytes in a text file seldom spell. The first input byte
// picks the form: even, the rest is a file as it stands (the seeds); odd,
// the rest is a script of lines the target spells (sections, keys with a
// rectangle, size, point, number, list or text, comments, stray bytes),
// each number from a table of extremes or from the input. Whatever the
// file, the reader builds no value whose edges an int cannot hold, a typed
// value written back reads again the same, and the room and the test-CD
// player take only settings in their range.
#include "FuzzSupport.h"

#include "platform/files/IniSettings.h"
#include "platform/velk/VirtualCdPlayer.h"
#include "platform/velk/VirtualRoom.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

namespace {

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_pos >= m_size; }
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    template <typename T>
    T take()
    {
        T v{};
        const std::size_t n = std::min(sizeof v, m_size - std::min(m_pos, m_size));
        std::memcpy(&v, m_data + m_pos, n);
        m_pos += n;
        return v;
    }
    std::string bytes(std::size_t most)
    {
        const std::size_t n = std::min<std::size_t>(byte() % (most + 1), m_size - std::min(m_pos, m_size));
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return s;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A number as a settings file may hold it.
std::string number(Script& in)
{
    static const char* const extremes[] = {
        "-2147483648",
        "-2147483647",
        "-2147483549",
        "-100",
        "-1",
        "0",
        "1",
        "99",
        "100",
        "2147483547",
        "2147483548",
        "2147483646",
        "2147483647",
        "2147483648",
        "-2147483649",
        "4294967295",
        "9223372036854775807",
        "-9223372036854775808",
        "1e300",
        "nan",
        "+5",
        " 7",
        "0x10",
        "",
    };
    const std::uint8_t pick = in.byte();
    if (pick < 200)
        return extremes[pick % std::size(extremes)];
    if (pick < 230)
        return std::to_string(in.take<std::int32_t>());
    if (pick < 250)
        return std::to_string(in.take<std::int64_t>());
    return std::to_string(in.take<double>());
}

std::string numbers(Script& in, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += (i ? " " : "") + number(in);
    return s;
}

const char* const Sections[] = {"", "Frame", "room", "cdPlayer", "General", "x"};
const char* const Keys[] = {"Geometry",      "Maximized", "x",     "room",           "delayMs",
                            "latencyFrames", "noiseSeed", "level", "clockOffsetPpm", "wavFile",
                            "modes",         "size",      "pos"};

struct Spelled {
    std::string text;
    std::vector<QString> keys; // "section/key" as the reader names them
};

Spelled spell(Script& in)
{
    Spelled out;
    std::string section;
    while (!in.done()) {
        const std::uint8_t op = in.byte();
        switch (op % 8) {
        case 0:
            section = Sections[in.byte() % std::size(Sections)];
            out.text += "[" + (section.empty() ? std::string("General") : section) + "]\n";
            break;
        case 1:
            out.text += in.byte() % 2 ? "; a comment\n" : "\n";
            break;
        case 2:
            out.text += in.bytes(16) + "\n";
            break;
        default: {
            const std::string key = Keys[in.byte() % std::size(Keys)];
            std::string value;
            switch (in.byte() % 8) {
            case 0:
            case 1:
                value = "@Rect(" + numbers(in, 4) + ")";
                break;
            case 2:
                value = "@Size(" + numbers(in, 2) + ")";
                break;
            case 3:
                value = "@Point(" + numbers(in, 2) + ")";
                break;
            case 4:
                value = number(in);
                break;
            case 5:
                value = "@Rect(" + numbers(in, 1 + in.byte() % 6) + ")";
                break;
            case 6:
                value = number(in) + ", @Rect(" + numbers(in, 4) + "), " + number(in);
                break;
            default:
                value = in.bytes(24);
                break;
            }
            out.text += key + "=" + value + "\n";
            const bool general = section.empty() || section == "General";
            out.keys.push_back(QString::fromStdString(general ? key : section + "/" + key));
            break;
        }
        }
    }
    return out;
}

// A rectangle's edges and size as QRect computes them, checked in 64 bits.
void checkRect(const QRect& r)
{
    ZYL_FUZZ_CHECK(qint64{r.right()} == qint64{r.left()} + r.width() - 1);
    ZYL_FUZZ_CHECK(qint64{r.bottom()} == qint64{r.top()} + r.height() - 1);
}

void checkValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QRect)
        checkRect(v.toRect());
    if (v.typeId() == QMetaType::QVariantList)
        for (const QVariant& item : v.toList())
            checkValue(item);
}

bool typed(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::QRect || t == QMetaType::QSize || t == QMetaType::QPoint;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    Spelled file;
    if (data[0] % 2 == 0) {
        file.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        file.keys = {QStringLiteral("Frame/Geometry"), QStringLiteral("room/x"), QStringLiteral("x")};
    } else {
        Script in(data + 1, size - 1);
        file = spell(in);
    }
    const Zyl::Bytes bytes(file.text.begin(), file.text.end());

    Files::IniSettings ini;
    ini.parse(bytes);
    for (const QString& key : file.keys) {
        const QVariant v = ini.value(key);
        checkValue(v);
        if (!typed(v))
            continue;
        Files::IniSettings written;
        written.setValue(key, v);
        Files::IniSettings back;
        ZYL_FUZZ_CHECK(back.parse(written.text()));
        ZYL_FUZZ_CHECK(back.value(key) == v);
    }

    // The same bytes as the room's file, read as a measurement reads it.
    static QTemporaryDir dir;
    static unsigned long serial = 0;
    const QString path = dir.filePath(QStringLiteral("room%1.ini").arg(++serial));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(file.text.data(), static_cast<qint64>(file.text.size()));
    }
    const Velk::VirtualRoomSettings room = Velk::LoadVirtualRoomSettings(path);
    const Velk::VirtualRoomSettings valid = room.validated();
    ZYL_FUZZ_CHECK(room.latencyFrames == valid.latencyFrames && room.extraDelayMs == valid.extraDelayMs &&
                   room.delayMs == valid.delayMs && room.rt60Seconds == valid.rt60Seconds);
    const Velk::VirtualCdPlayerSettings player = Velk::LoadVirtualCdPlayerSettings(path);
    const Velk::VirtualCdPlayerSettings playable = player.validated();
    ZYL_FUZZ_CHECK(player.level == playable.level && player.clockOffsetPpm == playable.clockOffsetPpm);
    QFile::remove(path);
    return 0;
}
