#include "app/device_set.h"
#include "app/display_choice.h"
#include "app/options.h"
#include "app/player_folder.h"
#include "app/recordings.h"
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

// The game's own run on the devices, recorded as it goes; the recording is kept once it has run.
struct GameRun {
    int status = failureStatus;
    std::string stopMessage;
    // Why the run was cut short (a lost terminal, window or display), if it was.
    std::string lostReason;
    std::vector<std::string> recordingProblems;
};

GameRun playGame(const vorna::Options& options, const vorna::Devices& devices,
                 vorna::Transcript* transcript, const std::filesystem::path& folder) {
    const vorna::TemporaryFileHooks hooks{vorna::markForRemovalOnSignal,
                                          vorna::unmarkForRemovalOnSignal};
    // A game from a recording's seed: the time of day stands still at it.
    std::optional<vorna::FixedTimeOfDay> seeded;
    if (options.seed) {
        seeded.emplace(devices.clock, *options.seed);
    }
    GameRun run;
    // With --screen-reader the game is told in words on the devices' transcript. F1 and the review
    // keys stand between the devices and the console, so that the game, and so its recording,
    // never gets them: the help as sentences for a player who listens, otherwise as a box over
    // the picture.
    std::optional<vorna::ScreenDescriber> describer;
    if (transcript != nullptr) {
        describer.emplace(*transcript);
    }
    vorna::ReviewKeys reviewKeys(devices.display, devices.keyboard,
                                 describer ? &*describer : nullptr);
    vorna::Console console({reviewKeys, reviewKeys, devices.speaker,
                            seeded ? static_cast<vorna::Clock&>(*seeded) : devices.clock});
    vorna::Game game(console, folder);
    // A signal that ends the game during a rewrite takes the temporary file with it.
    game.channels.setTemporaryFileHooks(hooks);
    // Whatever watches the run (its recording, a describer of the screen) joins these before the
    // game starts; they outlive the game.
    vorna::GameObservers observers;
    vorna::RunRecording recording(options, devices.clock, folder, hooks);
    observers.add(recording.observer());
    observers.add(reviewKeys);
    if (describer) {
        observers.add(*describer);
    }
    vorna::watchGame(game, observers);
    std::optional<int> ended;
    try {
        // Once the devices hold theirs: a game whose end could not keep its result is refused.
        game.channels.reserveForUpdate();
        ended = vorna::runGame(game);
        run.stopMessage = game.stopMessage;
    } catch (const std::exception& error) {
        // A lost terminal (DeviceLost) ends here too, from whatever the game was waiting for.
        run.lostReason = error.what();
    }
    run.recordingProblems = recording.keep(game, ended);
    run.status = ended.value_or(failureStatus);
    return run;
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
    std::unique_ptr<vorna::ReplaySource> replay;
    std::unique_ptr<vorna::DeviceSet> devices;
    // Armed before the player's folder is refreshed, so that a signal then takes the refresh's
    // temporary file with it; the display arms them again with what it gives back.
    vorna::armEndingSignals(nullptr);
    try {
        folder = vorna::gameFolderFor(options);
        if (options.replay) {
            replay = std::make_unique<vorna::ReplaySource>(*options.replay, folder);
        }
        devices = vorna::makeDevices(options);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    if (replay) {
        try {
            vorna::watchReplay(*replay, devices->devices());
        } catch (const std::exception& error) {
            devices->close();
            return fail(error.what());
        }
        devices->close();
        return 0;
    }
    const GameRun run = playGame(options, devices->devices(), devices->transcript(), folder);
    // Messages wait until the terminal is itself again, or they would land on the game's screen.
    devices->close();
    for (const std::string& problem : run.recordingProblems) {
        fail(problem);
    }
    if (!run.lostReason.empty()) {
        return fail(run.lostReason);
    }
    if (!run.stopMessage.empty()) {
        fail(run.stopMessage);
    }
    return run.status;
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
