#include "platform/sound/audio_speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>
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

// Sound libraries may print to stderr while a device is probed; the terminal is the screen
// then, so their words go to /dev/null for the length of the call.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            ::dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

void discardLog(void*, int, SDL_LogPriority, const char*) {}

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

AudioSpeaker::AudioSpeaker(std::function<void()> ringBell) : ringBell_(std::move(ringBell)) {
    SDL_LogSetOutputFunction(discardLog, nullptr);
    // The terminal handles the signals; SDL must not take them over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    sdlStarted_ = true;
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
    const QuietStderr quiet;
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_Quit();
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
