// Test-side measurements of PCM signals: tone power (Goertzel), signal-to-noise ratio, sine synthesis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SignalAnalysis {

// count samples of a sine at the frequency, amplitude in 16-bit units.
std::vector<int16_t> sine(double frequency, int sampleRate, size_t count, double amplitude, double phase = 0.0);
// The power of one frequency in the samples (Goertzel's algorithm), normalised so that a sine
// of amplitude A gives A*A/4 whatever the length.
double tonePower(const int16_t *samples, size_t count, double frequency, int sampleRate);
double tonePower(const std::vector<int16_t> &samples, double frequency, int sampleRate);
// The tone's power averaged over consecutive 20 ms windows, from sample `skip` on. Audio that
// crossed a loaded machine has gaps and cut samples, each a jump in the tone's phase: one
// Goertzel over seconds adds the pieces out of phase and can find little of a tone that is
// plainly there, where each short window holds a piece whole.
double windowedTonePower(const std::vector<int16_t> &samples, double frequency, int sampleRate, size_t skip = 0);
// The mean power of all the samples.
double meanPower(const int16_t *samples, size_t count);
// 10 log10 of reference power over error power, the error being degraded minus reference
// sample by sample, with the degraded signal shifted back by `delay` samples.
double snrDb(const std::vector<int16_t> &reference, const std::vector<int16_t> &degraded, size_t delay, size_t from,
             size_t count);
// The shift in [0, maxDelay] at which the degraded signal best matches the reference.
size_t bestDelay(const std::vector<int16_t> &reference, const std::vector<int16_t> &degraded, size_t maxDelay,
                 size_t from, size_t count);

} // namespace SignalAnalysis
