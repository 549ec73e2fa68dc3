#pragma once

#include "console/devices.h"

#include <chrono>
#include <optional>
#include <utility>

namespace vorna {

// The PC speaker through the page's Web Audio: the same square waves as SDL audio plays,
// queued on the page's audio context so that the game goes on while they sound. Browsers let a
// page sound only once the player has pressed a key or touched it, so the page makes its audio
// context then; the context runs while tones sound and is suspended again once they have played
// out and a grace period has passed, when the console next gives the speaker its turn. The
// page's settings (its address, its controls), read at every tone, mute it and add the visual
// bell through the speakers of platform/sound/quiet_speakers.h, as the command line does.
class WebSpeaker final : public Speaker {
public:
    // Tones that follow within this time of each other keep the context running.
    static constexpr std::chrono::milliseconds grace{500};

    explicit WebSpeaker(Clock& clock) : clock_(clock) {}

    void startTone(int frequencyHz, std::chrono::microseconds duration) override;
    void silence() override;
    void beep() override;
    std::optional<std::chrono::microseconds> settle() override;

private:
    Clock& clock_;
    bool running_ = false;
    std::chrono::microseconds playedOutAt_{0};
};
} // namespace vorna
