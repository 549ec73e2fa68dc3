// The game in a web page: the web back end's devices and the game's files in the page's own
// folder. A page has no system to return to, so games follow one another: after the closing
// screen, or a fatal report, the page shows the final screen and a key starts a new game.
#include "console/console.h"
#include "game/flow/game.h"
#include "game/site/review_keys.h"
#include "game/site/screen_describer.h"
#include "platform/sound/quiet_speakers.h"
#include "platform/web/web_page.h"
#include "platform/web/web_screen.h"
#include "platform/web/web_speaker.h"
#include "platform/web/web_transcript.h"

#include <chrono>
#include <functional>
#include <memory>

namespace {

// Where the page's files are packed (the link options' --preload-file).
constexpr const char* gameFolder = "/vorna";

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
    vorna::PageTranscript transcript;
    for (;;) {
        // Whatever watches a game (a recording, a describer of the screen) joins these before
        // the game starts: one set for each game the page plays.
        vorna::GameObservers observers;
        // The game in words for the page's "Screen reader" setting, and F1 with the review keys
        // before the console sees them: the help as the describer's sentences while the player
        // listens, otherwise as a box over the picture.
        vorna::ScreenDescriber describer(transcript);
        vorna::ReviewKeys reviewKeys(screen, screen, &describer, vorna::pageListens);
        observers.add(reviewKeys);
        observers.add(describer);
        vorna::Console console({reviewKeys, reviewKeys, *speaker, clock});
        vorna::Game game(console, gameFolder);
        vorna::watchGame(game, observers);
        // The game's last screen stays (endProgram presents it) until a key starts the next.
        vorna::runGame(game);
        // Keys typed before the end do not start the next game unseen.
        console.flushKeys();
        screen.showGameOver(true);
        while (!screen.nextKey(vorna::noTimeLimit)) {
        }
        screen.showGameOver(false);
    }
}
