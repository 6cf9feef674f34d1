#pragma once
// The signal-processing library. Plain C++ on FFTW; no Qt.
namespace Dovrin {
}
