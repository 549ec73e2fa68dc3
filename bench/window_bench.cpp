// Drawing costs of the window's picture: a frame in which every cell changed, a frame with one
// changed cell (a key's echo, the blinking marker of a find), and a frame with no change; then
// the first two through the window's presenter, scaled into the window's surface on SDL's dummy
// driver, at four window sizes.
#include "platform/sdl_library.h"
#include "platform/window/screen_picture.h"
#include "platform/window/window_presenter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

using vorna::Screen;

// Every code and many colour pairs; `shift` gives a screen that differs from it in every cell.
Screen varied(int shift) {
    Screen screen{};
    for (int row = 0; row < vorna::screenRows; ++row) {
        for (int column = 0; column < vorna::screenColumns; ++column) {
            const int index = row * vorna::screenColumns + column + shift;
            screen[row][column] = {static_cast<std::uint8_t>(index % 256),
                                   static_cast<std::uint8_t>((index * 7) % 128 | 0x01)};
        }
    }
    return screen;
}

constexpr vorna::CursorState noCursor{};
constexpr vorna::BlinkPhase shown{};

void wholeFrame(benchmark::State& state) {
    const Screen screens[] = {varied(0), varied(1)};
    vorna::ScreenPicture picture;
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(picture.draw(screens[frame ^= 1], noCursor, shown));
    }
    state.SetItemsProcessed(state.iterations() * vorna::screenRows * vorna::screenColumns);
}
BENCHMARK(wholeFrame);

void oneCell(benchmark::State& state) {
    Screen screen = varied(0);
    vorna::ScreenPicture picture;
    picture.draw(screen, noCursor, shown);
    for (auto _ : state) {
        screen[9][39].character ^= 1;
        benchmark::DoNotOptimize(picture.draw(screen, noCursor, shown));
    }
}
BENCHMARK(oneCell);

void unchangedFrame(benchmark::State& state) {
    const Screen screen = varied(0);
    vorna::ScreenPicture picture;
    picture.draw(screen, noCursor, shown);
    for (auto _ : state) {
        benchmark::DoNotOptimize(picture.draw(screen, noCursor, shown));
    }
}
BENCHMARK(unchangedFrame);

// A window of the benchmark's size on SDL's dummy video driver.
struct DummyWindow {
    vorna::SdlLibrary sdl;
    std::unique_ptr<vorna::WindowPresenter> presenter;

    explicit DummyWindow(const benchmark::State& state) {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (sdl.start(vorna::SdlLibrary::Subsystem::video)) {
            const int width = static_cast<int>(state.range(0));
            const int height = static_cast<int>(state.range(1));
            presenter = vorna::WindowPresenter::open(sdl, {width, height}).presenter;
        }
    }
    ~DummyWindow() {
        presenter.reset();
        sdl.stop(vorna::SdlLibrary::Subsystem::video);
    }
};

void windowSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"width", "height"});
    for (const auto& [width, height] : {std::pair{720, 400}, std::pair{1440, 800},
                                        std::pair{2880, 1600}, std::pair{3840, 2160}}) {
        benchmark->Args({width, height});
    }
}

void presentedWholeFrame(benchmark::State& state) {
    DummyWindow window(state);
    if (!window.presenter) {
        state.SkipWithError("no window on the dummy driver");
        return;
    }
    const Screen screens[] = {varied(0), varied(1)};
    int frame = 0;
    for (auto _ : state) {
        window.presenter->present(screens[frame ^= 1], noCursor, shown);
    }
}
BENCHMARK(presentedWholeFrame)->Apply(windowSizes);

void presentedOneCell(benchmark::State& state) {
    DummyWindow window(state);
    if (!window.presenter) {
        state.SkipWithError("no window on the dummy driver");
        return;
    }
    Screen screen = varied(0);
    window.presenter->present(screen, noCursor, shown);
    for (auto _ : state) {
        screen[9][39].character ^= 1;
        window.presenter->present(screen, noCursor, shown);
    }
}
BENCHMARK(presentedOneCell)->Apply(windowSizes);

} // namespace
