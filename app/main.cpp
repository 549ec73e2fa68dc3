#include "app/device_set.h"
#include "app/options.h"
#include "console/console.h"
#include "game/flow/game.h"
#include "platform/sdl_library.h"
#include "platform/signal_cleanup.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

int main() {
    // Before curses starts: the locale decides whether the glyphs go out as UTF-8.
    std::setlocale(LC_ALL, "");
    const vorna::Options options;
    vorna::SdlLibrary sdl;
    std::unique_ptr<vorna::DeviceSet> devices;
    try {
        devices = vorna::makeDevices(options, sdl);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorna: %s\n", error.what());
        return 1;
    }
    int status = 1;
    std::string stopReason;
    try {
        vorna::Console console(devices->devices());
        vorna::Game game(console, ".");
        // A signal that ends the game during a rewrite takes the temporary file with it.
        game.channels.setTemporaryFileHooks(
            {vorna::markForRemovalOnSignal, vorna::unmarkForRemovalOnSignal});
        status = vorna::runGame(game);
        stopReason = game.stopReason;
    } catch (const std::exception& error) {
        devices->close();
        std::fprintf(stderr, "vorna: %s\n", error.what());
        return 1;
    }
    // Messages wait until the terminal is itself again, or they would land on the game's screen.
    devices->close();
    if (!stopReason.empty()) {
        std::fprintf(stderr, "%s\n", stopReason.c_str());
    }
    return status;
}
