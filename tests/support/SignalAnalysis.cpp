/*
 * Makes sines and measures 16-bit samples in plain loops that keep no state between calls. The
 * vector and windowed tone powers both end in the pointer form of tonePower, and the shift
 * bestDelay finds can be handed to snrDb as its delay.
 */
#include "SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SignalAnalysis {

std::vector<int16_t> sine(double frequency, int sampleRate, size_t count, double amplitude, double phase) {
    std::vector<int16_t> out(count);
    // Nothing clamps the value, so amplitude must stay within 32767 to fit the sample.
    for (size_t i = 0; i < count; ++i)
        out[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate + phase)));
    return out;
}

double tonePower(const int16_t *samples, size_t count, double frequency, int sampleRate) {
    if (count == 0)
        return 0.0;
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < count; ++i) {
        // s1 and s2 hold the last two results; after the loop they alone give the squared
        // magnitude, without complex arithmetic.
        const double s = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // |X(k)|^2 of a sine of amplitude A over N samples is (A N / 2)^2.
    return power / (double(count) * double(count));
}

double tonePower(const std::vector<int16_t> &samples, double frequency, int sampleRate) {
    return tonePower(samples.data(), samples.size(), frequency, sampleRate);
}

double windowedTonePower(const std::vector<int16_t> &samples, double frequency, int sampleRate, size_t skip) {
    // 160 samples at 8000 Hz; the minimum of 1 keeps the loop below advancing at rates under 50.
    const size_t window = size_t(std::max(sampleRate / 50, 1));
    double sum = 0.0;
    size_t windows = 0;
    // A tail shorter than a window is left out, and with no whole window the result is 0.
    for (size_t at = skip; at + window <= samples.size(); at += window, ++windows)
        sum += tonePower(samples.data() + at, window, frequency, sampleRate);
    return windows ? sum / double(windows) : 0.0;
}

double meanPower(const int16_t *samples, size_t count) {
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return count ? sum / double(count) : 0.0;
}

double snrDb(const std::vector<int16_t> &reference, const std::vector<int16_t> &degraded, size_t delay, size_t from,
             size_t count) {
    double signal = 0.0, noise = 0.0;
    for (size_t i = from; i < from + count && i < reference.size() && i + delay < degraded.size(); ++i) {
        const double r = reference[i];
        const double e = double(degraded[i + delay]) - r;
        signal += r * r;
        noise += e * e;
    }
    // Identical samples leave no error power, nor does a range without overlap: both give
    // infinity.
    if (noise == 0.0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(signal / noise);
}

size_t bestDelay(const std::vector<int16_t> &reference, const std::vector<int16_t> &degraded, size_t maxDelay,
                 size_t from, size_t count) {
    size_t best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (size_t d = 0; d <= maxDelay; ++d) {
        double score = 0.0;
        for (size_t i = from; i < from + count && i < reference.size() && i + d < degraded.size(); ++i)
            score += double(reference[i]) * degraded[i + d];
        // Strictly greater, so of equal scores the smallest shift wins, as with a tone that
        // matches again one period later.
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

} // namespace SignalAnalysis
