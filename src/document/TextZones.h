#pragma once
// Text lines written item by item in print zones, as the headers of the
// calibration files and of the transfer-function export are: zones start
// every 14 columns (1, 15, 29, 43, ...), an item moved to the next zone is
// preceded by blanks up to it, and a column that is itself a zone start
// counts as passed (an item ending just before column 15 sends the next one
// to column 29). Text files end their lines with CR LF on every platform.

#include <initializer_list>
#include <string>
#include <string_view>

namespace Zyl {

inline constexpr int PrintZoneWidth = 14;
inline constexpr std::string_view CrLf = "\r\n";

class ZoneLine {
public:
    // The usual item: the first one at column 1, every further one at the
    // next zone start after the current column.
    ZoneLine& item(std::string_view text);
    // Text right where the line stands (no zone move).
    ZoneLine& append(std::string_view text);
    // Blanks up to the next zone start after the current column.
    ZoneLine& nextZone();

    // 1-based column the next character would take.
    int column() const { return static_cast<int>(m_text.size()) + 1; }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    bool m_started = false;
};

// The items in zones, one line without its line end.
std::string ZoneItems(std::initializer_list<std::string_view> items);

} // namespace Zyl
