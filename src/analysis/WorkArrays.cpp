#include "analysis/WorkArrays.h"

#include <algorithm>

namespace Analysis {

WorkArrays::WorkArrays()
    : WorkX(WorkBound + 1, 0.0f), WorkY(WorkBound + 1, 0.0f), WorkX2(Work2Bound + 1, 0.0f), WorkY2(Work2Bound + 1, 0.0f)
{}

void WorkArrays::Clear(int lastIndex)
{
    for (std::vector<float>* a : {&WorkX, &WorkY, &WorkX2, &WorkY2}) {
        const int last = std::min(lastIndex, static_cast<int>(a->size()) - 1);
        if (last >= 0)
            std::fill_n(a->begin(), last + 1, 0.0f);
    }
}

namespace {

WorkArrays g_interfaceWork;

} // namespace

WorkArrays& InterfaceWork()
{
    return g_interfaceWork;
}

} // namespace Analysis

namespace Module1 {

// Bound to the set's arrays before any code runs (their addresses are
// constants), so no start-up order can see them unbound.
std::vector<float>& WorkX = Analysis::g_interfaceWork.WorkX;
std::vector<float>& WorkY = Analysis::g_interfaceWork.WorkY;
std::vector<float>& WorkX2 = Analysis::g_interfaceWork.WorkX2;
std::vector<float>& WorkY2 = Analysis::g_interfaceWork.WorkY2;

void ClearWorkArrays(int lastIndex)
{
    Analysis::InterfaceWork().Clear(lastIndex);
}

} // namespace Module1
