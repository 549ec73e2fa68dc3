#include "console/console.h"
#include "game/flow/game.h"
#include "platform/audio_speaker.h"
#include "platform/signal_cleanup.h"
#include "platform/system_clock.h"
#include "platform/terminal.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

int main() {
    // Before curses starts: the locale decides whether the glyphs go out as UTF-8.
    std::setlocale(LC_ALL, "");
    std::optional<vorna::Terminal> terminal;
    try {
        terminal.emplace();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorna: %s\n", error.what());
        return 1;
    }
    int status = 1;
    std::string stopReason;
    try {
        vorna::AudioSpeaker speaker([&terminal] { terminal->ringBell(); });
        vorna::SystemClock clock;
        vorna::Console console(vorna::Devices{*terminal, *terminal, speaker, clock});
        vorna::Game game(console, ".");
        // A signal that ends the game during a rewrite takes the temporary file with it.
        game.channels.setTemporaryFileHooks(
            {vorna::markForRemovalOnSignal, vorna::unmarkForRemovalOnSignal});
        status = vorna::runGame(game);
        stopReason = game.stopReason;
    } catch (const std::exception& error) {
        terminal->close();
        std::fprintf(stderr, "vorna: %s\n", error.what());
        return 1;
    }
    // Messages wait until the terminal is itself again, or they would land on the game's screen.
    terminal->close();
    if (!stopReason.empty()) {
        std::fprintf(stderr, "%s\n", stopReason.c_str());
    }
    return status;
}
