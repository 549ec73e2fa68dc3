#pragma once

#include "console/devices.h"
#include "platform/sdl_library.h"
#include "platform/sound/square_wave.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace vorna {

// The PC speaker through SDL2 audio: square waves queued on the audio device so the game goes
// on while they sound. The device, and SDL's audio subsystem with its threads, are opened at
// the first tone and closed again once the queue has played out and a grace period has passed,
// when the console next gives the speaker its turn; nothing of SDL runs while the game waits.
// Where SDL cannot be loaded or no audio device opens, every tone and beep rings the bell it is
// given instead, for the rest of the run.
class AudioSpeaker final : public Speaker {
public:
    // Tones that follow within this time of each other keep the device open.
    static constexpr std::chrono::milliseconds defaultGrace{500};

    AudioSpeaker(SdlLibrary& sdl, std::function<void()> ringBell,
                 std::chrono::milliseconds grace = defaultGrace);
    ~AudioSpeaker() override;
    AudioSpeaker(const AudioSpeaker&) = delete;
    AudioSpeaker& operator=(const AudioSpeaker&) = delete;

    void startTone(int frequencyHz, std::chrono::microseconds duration) override;
    void silence() override;
    void beep() override;
    std::optional<std::chrono::microseconds> settle() override;

    // Whether the audio device is open now.
    bool deviceOpen() const { return device_ != 0; }
    // The device's rate; known once it has opened.
    int sampleRateHz() const { return sampleRateHz_; }

private:
    using SteadyClock = std::chrono::steady_clock;

    // Opens the device at the first tone; false where none opens, SDL's audio then perhaps
    // still started.
    bool open();
    void close();
    // When what is queued now will have played.
    SteadyClock::time_point playedOutFrom(SteadyClock::time_point now) const;

    SdlLibrary& sdl_;
    std::function<void()> ringBell_;
    std::chrono::milliseconds grace_;
    std::uint32_t device_ = 0;
    int sampleRateHz_ = 0;
    bool unavailable_ = false;
    SteadyClock::time_point playedOutAt_{};
};

} // namespace vorna
