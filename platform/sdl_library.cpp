#include "platform/sdl_library.h"

#include "platform/sdl_functions.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace vorna {

namespace {

void discardLog(void*, int, SDL_LogPriority, const char*) {}

Uint32 flagOf(SdlLibrary::Subsystem subsystem) {
    return subsystem == SdlLibrary::Subsystem::audio ? SDL_INIT_AUDIO : SDL_INIT_VIDEO;
}

std::size_t indexOf(SdlLibrary::Subsystem subsystem) {
    return subsystem == SdlLibrary::Subsystem::audio ? 0 : 1;
}

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    void* const symbol = ::dlsym(library, name);
    function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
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

SdlLibrary::SdlLibrary(std::string file) : file_(std::move(file)) {}

SdlLibrary::~SdlLibrary() {
    if (handle_ != nullptr) {
        const QuietStderr quiet;
        functions_->Quit();
    }
}

bool SdlLibrary::load() {
    if (handle_ != nullptr) {
        return true;
    }
    if (loadFailed_) {
        return false;
    }
    void* const library = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto functions = std::make_unique<SdlFunctions>();
    bool complete = library != nullptr;
    if (complete) {
#define VORNA_SDL_RESOLVE(name)                                                                    \
    complete = resolve(library, "SDL_" #name, functions->name) && complete;
        VORNA_SDL_FUNCTIONS(VORNA_SDL_RESOLVE)
#undef VORNA_SDL_RESOLVE
    }
    if (!complete) {
        // Not installed, or too old to have every function: the devices do without SDL.
        if (library != nullptr) {
            ::dlclose(library);
        }
        loadFailed_ = true;
        return false;
    }
    handle_ = library;
    functions_ = std::move(functions);
    functions_->LogSetOutputFunction(discardLog, nullptr);
    // The terminal handles the signals; SDL must not take them over.
    functions_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return true;
}

bool SdlLibrary::start(Subsystem subsystem) {
    if (!load()) {
        return false;
    }
    const QuietStderr quiet;
    if (functions_->InitSubSystem(flagOf(subsystem)) != 0) {
        return false;
    }
    ++starts_[indexOf(subsystem)];
    return true;
}

void SdlLibrary::stop(Subsystem subsystem) {
    if (starts_[indexOf(subsystem)] == 0) {
        return;
    }
    --starts_[indexOf(subsystem)];
    const QuietStderr quiet;
    functions_->QuitSubSystem(flagOf(subsystem));
}

bool SdlLibrary::running(Subsystem subsystem) const {
    return starts_[indexOf(subsystem)] > 0;
}

} // namespace vorna
