#include "platform/web/web_speaker.h"

#include "platform/sound/square_wave.h"
#include "platform/web/web_page.h"

#include <cmath>

namespace vorna {

namespace {

std::chrono::microseconds fromMs(double ms) {
    return std::chrono::microseconds(std::llround(ms * 1000.0));
}

} // namespace

void WebSpeaker::startTone(int frequencyHz, std::chrono::microseconds duration) {
    // No context yet: the player has not pressed a key or touched the page.
    const int rate = vorna_audio_sample_rate();
    if (rate == 0) {
        return;
    }
    const auto samples = squareWave(frequencyHz, rate, samplesFor(duration, rate), toneAmplitude);
    const double playingMs = vorna_audio_queue(samples.data(), static_cast<int>(samples.size()));
    running_ = true;
    playedOutAt_ = clock_.now() + fromMs(playingMs);
}

void WebSpeaker::silence() {
    // `running_` stays set, so that settle still suspends the context later.
    if (running_) {
        vorna_audio_silence();
        playedOutAt_ = clock_.now();
    }
}

void WebSpeaker::beep() {
    startTone(beepFrequencyHz, beepDuration);
}

std::optional<std::chrono::microseconds> WebSpeaker::settle() {
    if (!running_) {
        return std::nullopt;
    }
    const auto now = clock_.now();
    if (now >= playedOutAt_ + grace) {
        const double queuedMs = vorna_audio_queued_ms();
        if (queuedMs <= 0) {
            vorna_audio_suspend();
            running_ = false;
            return std::nullopt;
        }
        // A context that plays behind the clock still has samples to play: they get their time.
        playedOutAt_ = now + fromMs(queuedMs);
    }
    // A tone with 200 ms left to play gives 700 ms.
    return playedOutAt_ + grace - now;
}

} // namespace vorna
