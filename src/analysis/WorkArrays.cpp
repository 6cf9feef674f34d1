#include "analysis/WorkArrays.h"

#include <algorithm>

namespace Module1 {

std::vector<float> WorkX(WorkBound + 1, 0.0f);
std::vector<float> WorkY(WorkBound + 1, 0.0f);
std::vector<float> WorkX2(Work2Bound + 1, 0.0f);
std::vector<float> WorkY2(Work2Bound + 1, 0.0f);

void ClearWorkArrays(int lastIndex)
{
    for (std::vector<float>* a : {&WorkX, &WorkY, &WorkX2, &WorkY2}) {
        const int last = std::min(lastIndex, static_cast<int>(a->size()) - 1);
        if (last >= 0)
            std::fill_n(a->begin(), last + 1, 0.0f);
    }
}

} // namespace Module1
