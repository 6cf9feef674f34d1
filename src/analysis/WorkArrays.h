#pragma once
// The work arrays of the analyses: x values and levels a library call
// fills before they are copied into the staging curve, that curve, and the
// signal-processing library's workspace (its pooled transforms and
// buffers). One set serves one thread at a time: a caller that analyses on
// a thread of its own owns a set for it, and what a set holds is valid
// only until its next recalculation.
//
// The interface thread's set is Module1's: WorkX, WorkY, WorkX2 and WorkY2
// below are its arrays, for the windows that use them directly. The
// start-up warm-up prepares a set on a thread of its own and the interface
// thread takes it over (swap) between its events.

#include "document/CurveRecord.h"
#include "platform/dovrin/Workspace.h"

#include <vector>

namespace Analysis {

// Elements 0..262144.
inline constexpr int WorkBound = 262144;
// Elements 0..32768: the second curve, usually the reference channel.
inline constexpr int Work2Bound = 32768;

struct WorkArrays {
    WorkArrays();
    WorkArrays(const WorkArrays&) = delete;
    WorkArrays& operator=(const WorkArrays&) = delete;

    std::vector<float> WorkX;
    std::vector<float> WorkY;
    std::vector<float> WorkX2;
    std::vector<float> WorkY2;
    // The curve a recalculation has just computed, before it is added to
    // a set.
    CurveBufferRecord CurveBuffer;
    // What the library keeps between this set's calls.
    Dovrin::Workspace Library;

    // Sets the four arrays to 0 at 0..lastIndex (every recalculation does
    // so at 0..1000 before its first library call).
    void Clear(int lastIndex = 1000);
};

// The interface thread's set; only that thread uses it.
WorkArrays& InterfaceWork();

} // namespace Analysis

namespace Module1 {

// The arrays of Analysis::InterfaceWork().
extern std::vector<float>& WorkX;
extern std::vector<float>& WorkY;
extern std::vector<float>& WorkX2;
extern std::vector<float>& WorkY2;

// Analysis::InterfaceWork().Clear(lastIndex).
void ClearWorkArrays(int lastIndex = 1000);

} // namespace Module1
