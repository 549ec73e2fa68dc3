#include "platform/sound/square_wave.h"

namespace vorna {

std::vector<std::int16_t> squareWave(int frequencyHz, int sampleRateHz, std::size_t count,
                                     std::int16_t amplitude) {
    std::vector<std::int16_t> samples(count);
    // Half periods counted in whole numbers keep the pitch exact over a long tone.
    const auto halfPeriods = 2LL * frequencyHz;
    for (std::size_t i = 0; i < count; ++i) {
        const auto half = static_cast<long long>(i) * halfPeriods / sampleRateHz;
        samples[i] = half % 2 == 0 ? amplitude : static_cast<std::int16_t>(-amplitude);
    }
    return samples;
}

std::size_t samplesFor(std::chrono::microseconds duration, int sampleRateHz) {
    return static_cast<std::size_t>(duration.count() * sampleRateHz / 1'000'000LL);
}

} // namespace vorna
