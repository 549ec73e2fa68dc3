/*
 * Plays square waves on an SDL audio device that startTone opens on demand and settle closes once
 * the queue and the grace period have run out. Tones go to SDL's queue as finished samples, and
 * playedOutAt_ holds the estimated end of that queue, from which settle tells the caller how long
 * to wait. A failed opening sets unavailable_, after which startTone has only the bell.
 */
#include "platform/sound/audio_speaker.h"

#include "platform/sdl_functions.h"
#include "platform/sound/square_wave.h"

#include <utility>
#include <vector>

namespace vorna {

namespace {

constexpr int wantedSampleRateHz = 44100;
constexpr std::uint16_t bufferSamples = 512;

} // namespace

AudioSpeaker::AudioSpeaker(SdlLibrary& sdl, std::function<void()> ringBell,
                           std::chrono::milliseconds grace)
    : sdl_(sdl), ringBell_(std::move(ringBell)), grace_(grace) {}

AudioSpeaker::~AudioSpeaker() {
    if (device_ != 0) {
        close();
    }
}

bool AudioSpeaker::open() {
    // A failure is final: unavailable_ is tested first, so later tones do not probe for a device
    // again.
    if (unavailable_ || !sdl_.start(SdlLibrary::Subsystem::audio)) {
        unavailable_ = true;
        return false;
    }
    const QuietStderr quiet;
    // The callback stays null in the zeroed spec, which is what lets SDL take samples through
    // QueueAudio. The last argument of 0 below allows no changes, so SDL converts where the
    // hardware differs.
    SDL_AudioSpec wanted{};
    wanted.freq = wantedSampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = bufferSamples;
    SDL_AudioSpec obtained{};
    device_ = sdl_.functions().OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        unavailable_ = true;
        return false;
    }
    sampleRateHz_ = obtained.freq;
    return true;
}

void AudioSpeaker::close() {
    {
        const QuietStderr quiet;
        sdl_.functions().CloseAudioDevice(device_);
    }
    device_ = 0;
    sdl_.stop(SdlLibrary::Subsystem::audio);
}

AudioSpeaker::SteadyClock::time_point
AudioSpeaker::playedOutFrom(SteadyClock::time_point now) const {
    // A 150 ms beep at 44100 Hz is 6615 samples or 13230 bytes, and 13230 * 1000000 / 88200 =
    // 150000 microseconds.
    const auto queued = static_cast<long long>(sdl_.functions().GetQueuedAudioSize(device_));
    const long long bytesPerSecond = static_cast<long long>(sampleRateHz_) * sizeof(std::int16_t);
    return now + std::chrono::microseconds(queued * 1'000'000LL / bytesPerSecond);
}

void AudioSpeaker::startTone(int frequencyHz, std::chrono::microseconds duration) {
    if (device_ == 0 && !open()) {
        if (ringBell_) {
            ringBell_();
        }
        // Audio that found no device is stopped after the bell: stopping may wait for SDL's
        // threads.
        if (sdl_.running(SdlLibrary::Subsystem::audio)) {
            sdl_.stop(SdlLibrary::Subsystem::audio);
        }
        return;
    }
    const SdlFunctions& sdl = sdl_.functions();
    const auto samples =
        squareWave(frequencyHz, sampleRateHz_, samplesFor(duration, sampleRateHz_), toneAmplitude);
    sdl.QueueAudio(device_, samples.data(),
                   static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t)));
    // A device opens paused; the queue is filled first so that the tone leads its first buffer.
    sdl.PauseAudioDevice(device_, 0);
    // Measured after queueing, so tones still waiting ahead of this one count too.
    playedOutAt_ = playedOutFrom(SteadyClock::now());
}

void AudioSpeaker::silence() {
    if (device_ != 0) {
        sdl_.functions().ClearQueuedAudio(device_);
        playedOutAt_ = SteadyClock::now();
    }
}

void AudioSpeaker::beep() {
    startTone(beepFrequencyHz, beepDuration);
}

std::optional<std::chrono::microseconds> AudioSpeaker::settle() {
    if (device_ == 0) {
        return std::nullopt;
    }
    const auto now = SteadyClock::now();
    if (now >= playedOutAt_ + grace_) {
        if (sdl_.functions().GetQueuedAudioSize(device_) == 0) {
            close();
            return std::nullopt;
        }
        // A device that plays behind the clock still has samples queued: they get their time.
        playedOutAt_ = playedOutFrom(now);
    }
    // Rounded up, so that a caller who waits this long does not come back just before the
    // deadline.
    return std::chrono::ceil<std::chrono::microseconds>(playedOutAt_ + grace_ - now);
}

} // namespace vorna
