#include "platform/sdl_library.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

namespace vorna {

namespace {

void discardLog(void*, int, SDL_LogPriority, const char*) {}

Uint32 flagOf(SdlLibrary::Subsystem subsystem) {
    return subsystem == SdlLibrary::Subsystem::audio ? SDL_INIT_AUDIO : SDL_INIT_VIDEO;
}

} // namespace

QuietStderr::QuietStderr() : saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) {
        ::dup2(null, STDERR_FILENO);
    }
    if (null >= 0) {
        ::close(null);
    }
}

QuietStderr::~QuietStderr() {
    if (saved_ >= 0) {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
}

SdlLibrary::SdlLibrary() {
    SDL_LogSetOutputFunction(discardLog, nullptr);
    // The terminal handles the signals; SDL must not take them over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

SdlLibrary::~SdlLibrary() {
    if (used_) {
        const QuietStderr quiet;
        SDL_Quit();
    }
}

bool SdlLibrary::start(Subsystem subsystem) {
    used_ = true;
    const QuietStderr quiet;
    return SDL_InitSubSystem(flagOf(subsystem)) == 0;
}

void SdlLibrary::stop(Subsystem subsystem) {
    const QuietStderr quiet;
    SDL_QuitSubSystem(flagOf(subsystem));
}

} // namespace vorna
