#include "platform/sound/audio_speaker.h"

#include <SDL.h>
#include <utility>
#include <vector>

namespace vorna {

namespace {

constexpr int wantedSampleRateHz = 44100;
constexpr std::uint16_t bufferSamples = 512;
// About a quarter of full scale: clearly heard, not harsh.
constexpr std::int16_t toneAmplitude = 8000;
constexpr int beepFrequencyHz = 800;
constexpr auto beepDuration = std::chrono::milliseconds(150);

} // namespace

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

AudioSpeaker::AudioSpeaker(SdlLibrary& sdl, std::function<void()> ringBell)
    : sdl_(sdl), ringBell_(std::move(ringBell)) {
    audioStarted_ = sdl_.start(SdlLibrary::Subsystem::audio);
    if (!audioStarted_) {
        return;
    }
    const QuietStderr quiet;
    SDL_AudioSpec wanted{};
    wanted.freq = wantedSampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = bufferSamples;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        return;
    }
    sampleRateHz_ = obtained.freq;
    SDL_PauseAudioDevice(device_, 0);
}

AudioSpeaker::~AudioSpeaker() {
    if (device_ != 0) {
        const QuietStderr quiet;
        SDL_CloseAudioDevice(device_);
    }
    if (audioStarted_) {
        sdl_.stop(SdlLibrary::Subsystem::audio);
    }
}

void AudioSpeaker::startTone(int frequencyHz, std::chrono::microseconds duration) {
    if (device_ == 0) {
        if (ringBell_) {
            ringBell_();
        }
        return;
    }
    const auto count = static_cast<std::size_t>(duration.count() * sampleRateHz_ / 1'000'000LL);
    const auto samples = squareWave(frequencyHz, sampleRateHz_, count, toneAmplitude);
    SDL_QueueAudio(device_, samples.data(),
                   static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t)));
}

void AudioSpeaker::silence() {
    if (device_ != 0) {
        SDL_ClearQueuedAudio(device_);
    }
}

void AudioSpeaker::beep() {
    startTone(beepFrequencyHz, beepDuration);
}

} // namespace vorna
