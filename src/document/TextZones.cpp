#include "document/TextZones.h"

namespace Zyl {

ZoneLine& ZoneLine::item(std::string_view text)
{
    if (m_started)
        nextZone();
    return append(text);
}

ZoneLine& ZoneLine::append(std::string_view text)
{
    m_started = true;
    m_text.append(text);
    return *this;
}

ZoneLine& ZoneLine::nextZone()
{
    m_started = true;
    // Zone starts are the columns 1 + 14 k; the next one strictly after the
    // current column.
    const int col = column();
    const int next = ((col - 1) / PrintZoneWidth + 1) * PrintZoneWidth + 1;
    m_text.append(static_cast<std::size_t>(next - col), ' ');
    return *this;
}

std::string ZoneItems(std::initializer_list<std::string_view> items)
{
    ZoneLine line;
    for (std::string_view s : items)
        line.item(s);
    return line.text();
}

} // namespace Zyl
