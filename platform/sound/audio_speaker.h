#pragma once

#include "console/devices.h"
#include "platform/sdl_library.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorna {

// The PC speaker through SDL2 audio: square waves queued on the audio device so the game goes
// on while they sound. It starts SDL's audio subsystem through the run's library, and stops
// only that. Where no audio device opens, every tone and beep rings the bell it is given
// instead.
class AudioSpeaker final : public Speaker {
public:
    AudioSpeaker(SdlLibrary& sdl, std::function<void()> ringBell);
    ~AudioSpeaker() override;
    AudioSpeaker(const AudioSpeaker&) = delete;
    AudioSpeaker& operator=(const AudioSpeaker&) = delete;

    void startTone(int frequencyHz, std::chrono::microseconds duration) override;
    void silence() override;
    void beep() override;

    bool hasAudio() const { return device_ != 0; }
    int sampleRateHz() const { return sampleRateHz_; }

private:
    SdlLibrary& sdl_;
    std::function<void()> ringBell_;
    std::uint32_t device_ = 0;
    int sampleRateHz_ = 0;
    bool audioStarted_ = false;
};

// The samples of a square wave: `count` samples at `sampleRateHz`, swinging between
// +amplitude and -amplitude, starting high.
std::vector<std::int16_t> squareWave(int frequencyHz, int sampleRateHz, std::size_t count,
                                     std::int16_t amplitude);

} // namespace vorna
