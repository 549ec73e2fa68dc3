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
    X(CreateRenderer)                                                                              \
    X(DestroyRenderer)                                                                             \
    X(GetRenderer)                                                                                 \
    X(GetRendererOutputSize)                                                                       \
    X(SetRenderDrawColor)                                                                          \
    X(RenderClear)                                                                                 \
    X(RenderCopy)                                                                                  \
    X(RenderPresent)                                                                               \
    X(RenderReadPixels)                                                                            \
    X(CreateTexture)                                                                               \
    X(DestroyTexture)                                                                              \
    X(SetTextureScaleMode)                                                                         \
    X(UpdateTexture)                                                                               \
    X(SetWindowIcon)                                                                               \
    X(CreateRGBSurfaceWithFormatFrom)                                                              \
    X(FreeSurface)                                                                                 \
    X(SetWindowFullscreen)                                                                         \
    X(GetWindowFlags)                                                                              \
    X(GetDisplayUsableBounds)                                                                      \
    X(StartTextInput)                                                                              \
    X(PollEvent)                                                                                   \
    X(WaitEventTimeout)                                                                            \
    X(PushEvent)                                                                                   \
    X(PumpEvents)

namespace vorna {

// SDL's functions as the loaded library has them: `WasInit` is SDL_WasInit, and so on.
struct SdlFunctions {
#define VORNA_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    VORNA_SDL_FUNCTIONS(VORNA_SDL_MEMBER)
#undef VORNA_SDL_MEMBER
};

} // namespace vorna
