#include "platform/sdl_library.h"

#include "platform/sdl_functions.h"
#include "platform/signal_cleanup.h"

#include <atomic>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

// For the types of Xlib's error handler only: the library itself is SDL's, reached at run time.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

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

// SDL ends its own wait for events by sending an event to the window over a second display
// connection; the server may handle that only once the window is gone, and the BadWindow
// error then reaches Xlib while SDL closes that connection. Xlib's default handler would end
// the process there with status 1, after a game that ended well. The errors that say that the
// game's own window no longer exists (another client destroyed it, as xdotool windowclose does)
// pass too: the window device hears of that from the server and ends the game with its own
// message. So do the errors of the one extension the window tries (tolerateXErrorsOf), counted
// for it. Every other error goes on to the handler there was before.
using XErrorHandlerFunction = int (*)(Display*, XErrorEvent*);

// The handler before ours, set once when ours goes in, and the game's X window; a handler
// reaches no object.
std::atomic<XErrorHandlerFunction> earlierXErrorHandler{nullptr};
std::atomic<unsigned long> gameXWindow{0};
std::atomic<int> toleratedExtension{0};
std::atomic<unsigned long> toleratedErrorCount{0};

int filterXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    const int extension = toleratedExtension.load();
    if (extension != 0 && error->request_code == extension) {
        toleratedErrorCount.fetch_add(1);
        return 0;
    }
    const bool noSuchWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (noSuchWindow && error->resourceid != 0 && error->resourceid == gameXWindow.load()) {
        return 0;
    }
    const XErrorHandlerFunction earlier = earlierXErrorHandler.load();
    return earlier != nullptr ? earlier(display, error) : 0;
}

// A connection to the display that breaks (the X server gone, or the game's client killed, as
// xdotool windowkill does) cannot go on, and Xlib would end the process with its own report
// once this returns: the game ends here, with its own message and status 1, taking a rewrite's
// temporary file with it as a signal would. The best-game file is as it was: no rewrite runs
// while the window waits on the display.
int endForLostDisplay(Display*) {
    removeMarkedFiles();
    constexpr char message[] = "vorna: the display has gone away\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(1);
}

// Installs the handlers where SDL's video uses Xlib, before SDL's video saves the error handler
// it puts back when it closes its connections. Once per process.
void handleXErrors() {
    void* const xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) {
        return;
    }
    XErrorHandlerFunction (*setHandler)(XErrorHandlerFunction) = nullptr;
    if (resolve(xlib, "XSetErrorHandler", setHandler) && earlierXErrorHandler.load() == nullptr) {
        earlierXErrorHandler.store(setHandler(filterXError));
    }
    XIOErrorHandler (*setIoHandler)(XIOErrorHandler) = nullptr;
    if (resolve(xlib, "XSetIOErrorHandler", setIoHandler)) {
        setIoHandler(endForLostDisplay);
    }
    // SDL keeps the library loaded while the video runs.
    ::dlclose(xlib);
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
        VORNA_SDL_RESOLVE(GetWindowWMInfo)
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
    if (subsystem == Subsystem::video) {
        handleXErrors();
    }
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

void tolerateLossOfXWindow(unsigned long xWindow) {
    gameXWindow.store(xWindow);
}

void tolerateXErrorsOf(int majorOpcode) {
    toleratedExtension.store(majorOpcode);
}

unsigned long toleratedXErrors() {
    return toleratedErrorCount.load();
}

} // namespace vorna
