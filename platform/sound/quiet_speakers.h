#pragma once

#include "console/devices.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vorna {

// The speaker of --mute: every tone is dropped. The console still times the tones, so the game
// waits for them as it would with sound.
class MuteSpeaker final : public Speaker {
public:
    void startTone(int, std::chrono::microseconds) override {}
    void silence() override {}
    void beep() override {}
    std::optional<std::chrono::microseconds> settle() override { return std::nullopt; }
};

// The speaker of a build without sound: every tone and beep rings the display's bell, as where
// no audio device opens. The console still times the tones.
class BellSpeaker final : public Speaker {
public:
    explicit BellSpeaker(std::function<void()> ringBell) : ringBell_(std::move(ringBell)) {}

    void startTone(int, std::chrono::microseconds) override { ringBell_(); }
    void silence() override {}
    void beep() override { ringBell_(); }
    std::optional<std::chrono::microseconds> settle() override { return std::nullopt; }

private:
    std::function<void()> ringBell_;
};

// The speaker of --visual-bell: each tone and beep of `sound` also flashes the screen, for
// players who cannot hear it.
class VisualBell final : public Speaker {
public:
    VisualBell(std::unique_ptr<Speaker> sound, std::function<void()> flash)
        : sound_(std::move(sound)), flash_(std::move(flash)) {}

    void startTone(int frequencyHz, std::chrono::microseconds duration) override {
        sound_->startTone(frequencyHz, duration);
        flash_();
    }
    void silence() override { sound_->silence(); }
    void beep() override {
        sound_->beep();
        flash_();
    }
    std::optional<std::chrono::microseconds> settle() override { return sound_->settle(); }

private:
    std::unique_ptr<Speaker> sound_;
    std::function<void()> flash_;
};

} // namespace vorna
