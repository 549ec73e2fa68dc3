#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorna {

// The speaker's sound, the same wherever it plays (SDL audio, a web page): square waves at about
// a quarter of full scale, clearly heard and not harsh, and the beep's pitch and length.
inline constexpr std::int16_t toneAmplitude = 8000;
inline constexpr int beepFrequencyHz = 800;
inline constexpr std::chrono::milliseconds beepDuration{150};

// The samples of a square wave: `count` samples at `sampleRateHz`, swinging between
// +amplitude and -amplitude, starting high.
std::vector<std::int16_t> squareWave(int frequencyHz, int sampleRateHz, std::size_t count,
                                     std::int16_t amplitude);

// How many samples at `sampleRateHz` last `duration`.
std::size_t samplesFor(std::chrono::microseconds duration, int sampleRateHz);

} // namespace vorna
