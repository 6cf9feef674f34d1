#pragma once
// FFTW's choices for the library's first transforms, made when the library
// is built. Internal to the library.
//
// A first analysis would otherwise spend about half of its planning time
// searching FFTW's algorithms for each size; with the choices known, FFTW
// only builds the plans. They are FFTW's wisdom text for the
// single-precision transforms of the band analyses at 44.1 and 48 kHz, as
// the build's wisdom maker (WisdomMaker.cpp) found them by running those
// analyses with FFTW_ESTIMATE, so the plans are the ones a search makes
// here. FFTW takes no wisdom of another version or configuration (the
// import fails and every plan is searched for as before).

namespace Dovrin::fftw {

// The wisdom text; "" in the wisdom maker itself.
const char* builtInSingleWisdom();

} // namespace Dovrin::fftw
