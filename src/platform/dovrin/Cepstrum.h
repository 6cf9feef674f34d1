#pragma once
// The minimum-phase construction shared by the minimum-phase curve and the
// averaged impulse. Internal to the signal-processing library.

#include "platform/dovrin/Fft.h"

namespace Dovrin::cepstrum {

// On entry the real parts of s.spectrum()[0 .. N/2] hold ln |H| (imaginary
// parts 0), N = s.size() even. On return s.spectrum() holds ln H of the
// minimum-phase system with that magnitude: the real part ln |H| again, the
// imaginary part its phase in radians. By the real cepstrum folded onto
// positive quefrencies (Oppenheim & Schafer); a cepstrum longer than N / 2
// aliases, so callers keep ln |H| smooth (floored) or N large. s.time() is
// overwritten.
void minimumPhaseLogSpectrum(fftw::RealFft& s);

} // namespace Dovrin::cepstrum
