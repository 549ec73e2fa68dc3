#pragma once

#include "console/devices.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vorna {

// Whether a speaker's setting is on now: fixed for the run by the command line, or read again
// at every tone where the player may change it as the game goes (the page's controls).
using SpeakerSetting = std::function<bool()>;

inline bool alwaysOn() {
    return true;
}

// The speaker of --mute: every tone and beep is dropped while `muted` is on, and sounds through
// `sound` otherwise; without a sound, all are dropped. The console still times the tones, so the
// game waits for them as it would with sound.
class MuteSpeaker final : public Speaker {
public:
    MuteSpeaker() = default;
    MuteSpeaker(std::unique_ptr<Speaker> sound, SpeakerSetting muted)
        : sound_(std::move(sound)), muted_(std::move(muted)) {}

    void startTone(int frequencyHz, std::chrono::microseconds duration) override {
        if (sounds()) {
            sound_->startTone(frequencyHz, duration);
        }
    }
    void silence() override {
        if (sound_) {
            sound_->silence();
        }
    }
    void beep() override {
        if (sounds()) {
            sound_->beep();
        }
    }
    // The sound lets go of its device after the tones it played, muted or not since.
    std::optional<std::chrono::microseconds> settle() override {
        return sound_ ? sound_->settle() : std::nullopt;
    }

private:
    bool sounds() const { return sound_ && !muted_(); }

    std::unique_ptr<Speaker> sound_;
    SpeakerSetting muted_ = alwaysOn;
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

// The speaker of --visual-bell: while `on` is on, each tone and beep of `sound` also flashes
// the screen, for players who cannot hear it.
class VisualBell final : public Speaker {
public:
    VisualBell(std::unique_ptr<Speaker> sound, std::function<void()> flash,
               SpeakerSetting on = alwaysOn)
        : sound_(std::move(sound)), flash_(std::move(flash)), on_(std::move(on)) {}

    void startTone(int frequencyHz, std::chrono::microseconds duration) override {
        sound_->startTone(frequencyHz, duration);
        flashIfOn();
    }
    void silence() override { sound_->silence(); }
    void beep() override {
        sound_->beep();
        flashIfOn();
    }
    std::optional<std::chrono::microseconds> settle() override { return sound_->settle(); }

private:
    void flashIfOn() {
        if (on_()) {
            flash_();
        }
    }

    std::unique_ptr<Speaker> sound_;
    std::function<void()> flash_;
    SpeakerSetting on_;
};

} // namespace vorna
