#include "app/device_set.h"
#include "app/display_choice.h"
#include "app/options.h"
#include "app/player_folder.h"
#include "console/console.h"
#include "game/flow/game.h"
#include "game/site/review_keys.h"
#include "game/site/screen_describer.h"
#include "platform/signal_cleanup.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef VORNA_SANITIZE
// LeakSanitizer's suppressions, built into the sanitizer build's program so that every run of it
// has them. libdbus, which SDL's video starts on X, keeps a buffer of 1,032 bytes to the end of
// the process; the leak check at exit reported it and ended every window game with status 1.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
// Without the report of the suppressions used, which would follow every window game.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace {

constexpr int usageStatus = 2;
constexpr int failureStatus = 1;

int fail(const std::string& reason) {
    std::fprintf(stderr, "vorna: %s\n", reason.c_str());
    return failureStatus;
}

// Standard output as a command's result: a write that failed is an error.
int printed(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        return fail("cannot write to standard output");
    }
    return 0;
}

int play(vorna::Options options) {
    // A transcript for a screen reader is the terminal's, wherever else the game would play.
    if (options.screenReader) {
        options.display = vorna::Options::DisplayKind::terminal;
    }
    const std::vector<vorna::Candidate> candidates = vorna::lookAround();
    const vorna::DisplayChoice choice = vorna::chooseDisplay(options.display, candidates);
    if (choice.refused()) {
        return fail(choice.refusal);
    }
    options.display = choice.display;
    std::filesystem::path folder;
    std::unique_ptr<vorna::DeviceSet> devices;
    // Armed before the player's folder is refreshed, so that a signal then takes the refresh's
    // temporary file with it; the display arms them again with what it gives back.
    vorna::armEndingSignals(nullptr);
    try {
        folder = vorna::gameFolderFor(options);
        devices = vorna::makeDevices(options);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    int status = failureStatus;
    std::string stopMessage;
    // Whatever watches the run (a recording, a describer of the screen) joins these before the
    // game starts; they outlive the game.
    vorna::GameObservers observers;
    try {
        // With --screen-reader the game is told in words on the devices' transcript. F1 and the
        // review keys stand between the devices and the console, so that the game never gets
        // them: the help as sentences for a player who listens, otherwise as a box over the
        // picture.
        const vorna::Devices played = devices->devices();
        std::optional<vorna::ScreenDescriber> describer;
        if (vorna::Transcript* transcript = devices->transcript()) {
            describer.emplace(*transcript);
        }
        vorna::ReviewKeys reviewKeys(played.display, played.keyboard,
                                     describer ? &*describer : nullptr);
        observers.add(reviewKeys);
        if (describer) {
            observers.add(*describer);
        }
        vorna::Console console({reviewKeys, reviewKeys, played.speaker, played.clock});
        vorna::Game game(console, folder);
        vorna::watchGame(game, observers);
        // A signal that ends the game during a rewrite takes the temporary file with it.
        game.channels.setTemporaryFileHooks(
            {vorna::markForRemovalOnSignal, vorna::unmarkForRemovalOnSignal});
        status = vorna::runGame(game);
        stopMessage = game.stopMessage;
    } catch (const std::exception& error) {
        // A lost terminal (DeviceLost) ends here too, from whatever the game was waiting for.
        devices->close();
        return fail(error.what());
    }
    // Messages wait until the terminal is itself again, or they would land on the game's screen.
    devices->close();
    if (!stopMessage.empty()) {
        fail(stopMessage);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Before any device starts: the locale decides whether the terminal's glyphs go out as UTF-8.
    std::setlocale(LC_ALL, "");
    const vorna::CommandLine line = vorna::parseCommandLine({argv + 1, argv + argc});
    switch (line.action) {
    case vorna::CommandLine::Action::showHelp:
        return printed(vorna::usageText());
    case vorna::CommandLine::Action::showVersion:
        return printed("vorna " VORNA_VERSION "\n");
    case vorna::CommandLine::Action::refuse:
        if (!line.complaint.empty()) {
            std::fprintf(stderr, "vorna: %s\n", line.complaint.c_str());
        }
        std::fputs("Try 'vorna --help'.\n", stderr);
        return usageStatus;
    case vorna::CommandLine::Action::play:
        break;
    }
    return play(line.options);
}
