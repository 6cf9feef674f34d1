// Band level of a periodic stretch, the quantity the SPL calibration
// compares between a calibration recording and a measurement.

#include "platform/dovrin/AcquisitionDetail.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Fft.h"

#include <algorithm>
#include <cmath>

namespace Dovrin {

double acquisition::periodicBandEnergy(fftw::RealFft& t, double rateHz, double lowHz, double highHz)
{
    const int size = t.size();
    if (size <= 0 || !(rateHz > 0.0))
        return 0.0;
    t.forward();
    const fftw::Complex* x = t.spectrum();
    const double binHz = rateHz / size;
    double energy = 0.0;
    for (int k = 0; k < t.bins(); ++k) {
        const double f = k * binHz;
        if (f < lowHz || f > highHz)
            continue;
        // Bins below Nyquist stand for their negative-frequency twin too.
        const double weight = (k == 0 || 2 * k == size) ? 1.0 : 2.0;
        energy += weight * std::norm(x[k]);
    }
    return energy / size;
}

void PeriodicEnergyDensity(const std::int16_t* data, float lowHz, float highHz, std::int32_t order, std::int32_t rateHz,
                           float* level, std::int32_t /*signalType*/)
{
    constexpr double floorDb = -300.0;
    if (!level)
        return;
    level[0] = static_cast<float>(floorDb);
    if (!data || order < 1 || order > 22 || rateHz <= 0)
        return;
    const int size = 1 << order;
    fftw::RealFft t(size);
    for (int i = 0; i < size; ++i)
        t.time()[i] = data[i];
    const double energy = acquisition::periodicBandEnergy(t, rateHz, lowHz, highHz);
    if (energy > 0.0)
        level[0] = static_cast<float>(std::max(floorDb, 10.0 * std::log10(energy)));
}

} // namespace Dovrin
