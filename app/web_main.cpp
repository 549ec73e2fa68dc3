// The game in a web page: the web back end's devices and the game's files in the page's own
// folder. A page has no system to return to, so games follow one another: after the closing
// screen, or a fatal report, the page shows the final screen and a key starts a new game. Every
// game is recorded and handed to the page, which keeps it; a recording the page asks for (its
// address's #replay=, a file opened or dropped) is watched before the next game.
#include "app/web_recordings.h"
#include "console/console.h"
#include "game/flow/game.h"
#include "game/replay/game_files.h"
#include "game/replay/recorder.h"
#include "game/replay/replay_player.h"
#include "game/site/review_keys.h"
#include "game/site/screen_describer.h"
#include "platform/sound/quiet_speakers.h"
#include "platform/web/web_page.h"
#include "platform/web/web_screen.h"
#include "platform/web/web_speaker.h"
#include "platform/web/web_transcript.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

std::optional<vorna::TimeOfDay> seedOfPage() {
    const auto text = vorna::pageText(vorna_page_seed_length, vorna_page_take_seed);
    return text ? vorna::seedOfText(*text) : std::nullopt;
}

void playGame(const vorna::Devices& devices, vorna::WebScreen& screen,
              vorna::Transcript& transcript) {
    vorna_page_game_begins();
    const std::optional<vorna::TimeOfDay> seed = seedOfPage();
    std::optional<vorna::FixedTimeOfDay> seeded;
    if (seed) {
        seeded.emplace(devices.clock, *seed);
    }
    // Whatever watches a game (its recording, a describer of the screen) joins these before
    // the game starts: one set for each game the page plays.
    vorna::GameObservers observers;
    vorna::Recorder recorder(devices.clock, vorna::pageGameFolder, VORNA_VERSION);
    observers.add(recorder);
    // The game in words for the page's "Screen reader" setting, and F1 with the review keys
    // before the console sees them, so that no recording holds them: the help as the describer's
    // sentences while the player listens, otherwise as a box over the picture.
    vorna::ScreenDescriber describer(transcript);
    vorna::ReviewKeys reviewKeys(devices.display, devices.keyboard, &describer, vorna::pageListens);
    observers.add(reviewKeys);
    observers.add(describer);
    vorna::Console console({reviewKeys, reviewKeys, devices.speaker,
                            seeded ? static_cast<vorna::Clock&>(*seeded) : devices.clock});
    vorna::Game game(console, vorna::pageGameFolder);
    vorna::watchGame(game, observers);
    // The game's last screen stays (endProgram presents it) until a key starts the next.
    const int status = vorna::runGame(game);
    if (const auto recording = recorder.recording(game, status)) {
        const std::string text = vorna::formatRecording(*recording);
        vorna_page_recording(text.data(), static_cast<int>(text.size()),
                             vorna::isBestGame(*recording, game) ? 1 : 0);
    }
    // Keys typed before the end do not start the next game unseen.
    console.flushKeys();
    screen.showGameOver(true);
    while (!screen.nextKey(vorna::noTimeLimit)) {
    }
    screen.showGameOver(false);
}

// Watches the recording the page asked for, on the page's own files; one made on other files,
// or that is no recording, is refused with the reason.
void watch(const std::string& bytes, const vorna::Devices& devices) {
    vorna::Recording recording;
    try {
        recording = vorna::parseRecording(bytes);
    } catch (const vorna::RecordingError& error) {
        vorna_page_replay_refused((std::string("it is no recording: ") + error.what()).c_str());
        return;
    }
    const vorna::GameFiles files = vorna::GameFiles::readFrom(vorna::pageGameFolder);
    if (files.digest() != recording.files) {
        vorna_page_replay_refused("it was recorded on other site files or another screen "
                                  "template than this page's");
        return;
    }
    std::filesystem::create_directories(vorna::pageReplayFolder);
    files.writeTo(vorna::pageReplayFolder);
    vorna::ReplayPlayer player(recording, vorna::pageReplayFolder, devices,
                               {false, [](const vorna::ReplayStanding& standing) {
                                    vorna_page_replay_standing(
                                        vorna::replayStandingText(standing).c_str());
                                }});
    player.run();
    vorna_page_replay_ended();
}

// Web Audio, muted while the page's setting says so, each tone and beep also flashing the
// screen while the page's visual bell is on: the settings are read at every tone, as the
// player may change them as the game goes.
std::unique_ptr<vorna::Speaker> pageSpeaker(vorna::Clock& clock, std::function<void()> flash) {
    auto sound = std::make_unique<vorna::MuteSpeaker>(std::make_unique<vorna::WebSpeaker>(clock),
                                                      [] { return vorna_page_muted() != 0; });
    return std::make_unique<vorna::VisualBell>(std::move(sound), std::move(flash),
                                               [] { return vorna_page_visual_bell() != 0; });
}

} // namespace

int main() {
    vorna::PageClock time;
    vorna::WebScreen screen(time);
    vorna::IdlingClock clock(screen, time);
    const auto speaker = pageSpeaker(time, [&screen] { screen.flash(); });
    const vorna::Devices devices{screen, screen, *speaker, clock};
    vorna::PageTranscript transcript;
    for (;;) {
        if (const auto asked = vorna::pageText(vorna_page_replay_length, vorna_page_take_replay)) {
            watch(*asked, devices);
            continue;
        }
        playGame(devices, screen, transcript);
    }
}
