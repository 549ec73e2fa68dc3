#pragma once

// SDL's headers give the types; the program itself does not link SDL. Its owner loads the
// library at run time and fills this table, and every call into SDL goes through it.
#include <SDL.h>

// The SDL functions the program calls, each named once, without SDL's prefix.
#define VORNA_SDL_FUNCTIONS(X)                                                                     \
    X(GetError)                                                                                    \
    X(SetHint)                                                                                     \
    X(LogSetOutputFunction)                                                                        \
    X(InitSubSystem)                                                                               \
    X(QuitSubSystem)                                                                               \
    X(WasInit)                                                                                     \
    X(Quit)                                                                                        \
    X(OpenAudioDevice)                                                                             \
    X(PauseAudioDevice)                                                                            \
    X(QueueAudio)                                                                                  \
    X(GetQueuedAudioSize)                                                                          \
    X(ClearQueuedAudio)                                                                            \
    X(CloseAudioDevice)                                                                            \
    X(CreateWindow)                                                                                \
    X(DestroyWindow)                                                                               \
    X(GetWindowID)                                                                                 \
    X(GetWindowFromID)                                                                             \
    X(SetWindowSize)                                                                               \
    X(GetWindowSize)                                                                               \
    X(SetWindowMinimumSize)                                                                        \
    X(GetWindowSurface)                                                                            \
    X(UpdateWindowSurfaceRects)                                                                    \
    X(ConvertPixels)                                                                               \
    X(SetWindowIcon)                                                                               \
    X(CreateRGBSurfaceWithFormatFrom)                                                              \
    X(FreeSurface)                                                                                 \
    X(SetWindowFullscreen)                                                                         \
    X(GetWindowFlags)                                                                              \
    X(GetDisplayUsableBounds)                                                                      \
    X(GetDisplayBounds)                                                                            \
    X(GetWindowDisplayIndex)                                                                       \
    X(StartTextInput)                                                                              \
    X(PollEvent)                                                                                   \
    X(WaitEventTimeout)                                                                            \
    X(PushEvent)                                                                                   \
    X(PumpEvents)

// Declared in SDL_syswm.h, which brings the window systems' own headers; only the window's X
// code includes it.
struct SDL_SysWMinfo;

namespace vorna {

// SDL's functions as the loaded library has them: `WasInit` is SDL_WasInit, and so on.
struct SdlFunctions {
#define VORNA_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    VORNA_SDL_FUNCTIONS(VORNA_SDL_MEMBER)
#undef VORNA_SDL_MEMBER
    // SDL_GetWindowWMInfo: the window system's own handles of a window.
    SDL_bool (*GetWindowWMInfo)(SDL_Window* window, SDL_SysWMinfo* info) = nullptr;
};

} // namespace vorna
