#pragma once
// Reading a dB power spectrum with bins at i * rate / 32768 Hz (the power
// spectral density and the noise-shaping table): power means over octave
// bands and the slope of their least-squares line. Also the wait of tests
// that run audio through the event loop.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cmath>
#include <vector>

namespace ZylTest {

// Processes events until pred() holds or ms have passed; pred()'s value.
template <class Pred>
bool WaitFor(Pred pred, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// Power mean in dB of db[from .. to].
template <class Db>
double MeanPowerDb(const Db& db, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i <= to; ++i)
        sum += std::pow(10.0, db[static_cast<std::size_t>(i)] / 10.0);
    return 10.0 * std::log10(sum / (to - from + 1));
}

// Octave bands 250 Hz .. 8 kHz of a 32768-point spectrum at `rate`.
template <class Db>
std::vector<double> OctaveBandMeans(const Db& db, int rate)
{
    std::vector<double> bands;
    for (double fc = 250.0; fc <= 8000.0; fc *= 2.0) {
        const int from = static_cast<int>(std::ceil(fc / std::sqrt(2.0) * 32768.0 / rate));
        const int to = static_cast<int>(std::floor(fc * std::sqrt(2.0) * 32768.0 / rate));
        bands.push_back(MeanPowerDb(db, from, to));
    }
    return bands;
}

// Least-squares slope of values one step (an octave) apart.
inline double SlopePerStep(const std::vector<double>& y)
{
    const double n = static_cast<double>(y.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < y.size(); ++k) {
        sx += static_cast<double>(k);
        sy += y[k];
        sxx += static_cast<double>(k) * k;
        sxy += static_cast<double>(k) * y[k];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

} // namespace ZylTest
