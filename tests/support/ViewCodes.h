#pragma once
// The measurement views' codes as the views' table has them, and codes
// that are no view, for tests that go through every view or refuse what is
// none: a view added to the table is reached without a test's edit.

#include "document/ViewTable.h"

#include <algorithm>
#include <vector>

namespace ZylTest {

// Every view's code, in code order.
inline std::vector<int> ViewCodes()
{
    std::vector<int> codes;
    for (const Zyl::ViewInfo& v : Zyl::kMeasurementViews)
        codes.push_back(v.code);
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Codes that are no view: below the first, every gap between the views,
// the next free code after the last, and one far beyond.
inline std::vector<int> NoViewCodes()
{
    const std::vector<int> views = ViewCodes();
    std::vector<int> codes = {-1, 0};
    for (int code = 1; code < views.back(); ++code)
        if (!std::binary_search(views.begin(), views.end(), code))
            codes.push_back(code);
    codes.push_back(views.back() + 1);
    codes.push_back(1000);
    return codes;
}

} // namespace ZylTest
