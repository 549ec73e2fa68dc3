/*
 * Plays a recorded run back by running the game itself on devices that the player stands in for.
 * When the game waits for a key, the player hands it the next recorded one once its delay on the
 * real clock is over, and obeys the viewer's own keys meanwhile. Screens the game presents are
 * kept and shown with the status line and the view beneath the ground laid over a copy. A running
 * game cannot step back, so a jump backwards is an exception that unwinds it; a fresh game then
 * takes the keys up to the target silently, with no drawing, tones or sleeping.
 */
#include "game/replay/replay_player.h"

#include "console/rounding.h"
#include "game/replay/game_files.h"
#include "game/site/screen_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vorna {

namespace {

using Micros = std::chrono::microseconds;

constexpr std::string_view keysHint = "Space \x1b\x1a \x18\x19 Home End B Esc ";
constexpr int statusRow = 25;
constexpr char treasureMark = 'X';
constexpr std::uint8_t buriedAttribute = 0x6E;   // yellow on brown, as the site window's ground
constexpr std::uint8_t treasureAttribute = 0x4E; // yellow on red, as the find

// Parts of a second are dropped, and hours appear only from 3600 seconds on: 754999 ms gives
// "12:34", 3723000 ms gives "1:02:03".
std::string clockText(std::chrono::milliseconds time) {
    const long long seconds = time.count() / 1000;
    std::array<char, 32> text{};
    if (seconds >= 3600) {
        std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld", seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    } else {
        std::snprintf(text.data(), text.size(), "%lld:%02lld", seconds / 60, seconds % 60);
    }
    return text.data();
}

// The step indexes replaySpeeds unchecked, so it must stay within the table, as the clamp in
// control() keeps it. A speed of 1 per 2 reads "x1/2", one of 2 per 1 reads "x2".
std::string speedText(int step) {
    const ReplaySpeed speed = replaySpeeds[step];
    return "x" + std::to_string(speed.times) +
           (speed.per == 1 ? "" : "/" + std::to_string(speed.per));
}

// A key of the player's: an extended key by its scan code, a character by its code.
bool is(const KeyEvent& key, ScanCode code) {
    return key == KeyEvent::extended(code);
}

// The letter must be given in lower case, since the capital is worked out from it: 'b' is 98, and
// 98 - 97 + 65 gives 66, 'B'.
bool isLetter(const KeyEvent& key, char letter) {
    return key.kind == KeyEvent::Kind::character &&
           (key.code == static_cast<std::uint8_t>(letter) ||
            key.code == static_cast<std::uint8_t>(letter - 'a' + 'A'));
}

// The real devices of a replay run only to a screen: nothing is drawn, sounded or read.
class NoDevices final : public Display, public Keyboard, public Speaker, public Clock {
public:
    void present(const Screen&, const CursorState&) override {}
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds) override { return std::nullopt; }
    void dropTypedAhead() override {}
    void startTone(int, Micros) override {}
    void silence() override {}
    void beep() override {}
    std::optional<Micros> settle() override { return std::nullopt; }
    TimeOfDay timeOfDay() override { return {}; }
    // Time may stand still here: a silent replay takes its time from heldAt_, which sleepFor()
    // moves on.
    Micros now() override { return Micros{0}; }
    void sleepFor(Micros) override {}
    // One object serves as all four devices by reference, so it must outlive the player that is
    // given them.
    Devices devices() { return {*this, *this, *this, *this}; }
};

} // namespace

// ---- The status line -----------------------------------------------------------------------

std::string replayStandingText(const ReplayStanding& standing) {
    // With 3 of 12 keys played this gives, for example, "Replay 3/12  0:04/0:31  x1/2  paused".
    std::string text = "Replay " + std::to_string(standing.played) + "/" +
                       std::to_string(standing.playable) + "  " + clockText(standing.at) + "/" +
                       clockText(standing.length) + "  " + speedText(standing.speedStep) + "  ";
    if (standing.played == standing.playable) {
        text += "end";
    } else {
        text += standing.paused ? "paused" : "playing";
    }
    if (standing.beneathShown) {
        text += "  beneath";
    }
    if (standing.otherwise) {
        text += "  NOT AS RECORDED";
    }
    return text;
}

std::string replayStatusRow(const ReplayStanding& standing) {
    std::string row = " " + replayStandingText(standing);
    const std::size_t room = screenColumns - keysHint.size();
    // The hint goes in whole or not at all, and with at least one blank before it; a row exactly
    // as long as the room leaves it out.
    if (row.size() < room) {
        row.append(room - row.size(), ' ');
        row += keysHint;
    }
    // Cuts a row that is too long and fills a short one, because composed() reads exactly
    // screenColumns characters from it.
    row.resize(screenColumns, ' ');
    return row;
}

// ---- The player ----------------------------------------------------------------------------

ReplayPlayer::ReplayPlayer(const Recording& recording, std::filesystem::path folder,
                           Devices devices, ReplayOptions options)
    : recording_(recording), folder_(std::move(folder)), real_(devices),
      options_(std::move(options)) {
    // Running sums with one entry more than there are keys: times_[n] is the moment of the nth
    // key, and times_[0] is the start. Delays of 1520, 430 and 120 ms give 0, 1520, 1950 and 2070.
    // If the third key ended the program, two are playable and the length is 1950 ms.
    times_.push_back(std::chrono::milliseconds{0});
    for (const RecordedKey& key : recording_.keys) {
        times_.push_back(times_.back() + key.sincePrevious);
    }
    standing_.playable = recording_.playableKeys();
    standing_.length = times_[standing_.playable];
    standing_.speedStep = recordedSpeedStep;
}

void ReplayPlayer::run() {
    for (;;) {
        try {
            playFromStart();
            return;
        } catch (const Restart& restart) {
            // The target outlives the unwound game, and the next pass feeds keys silently up to
            // it. Left after 12 keys sets it to 11.
            target_ = restart.target;
        } catch (const Leave&) {
            real_.speaker.silence();
            return;
        }
    }
}

void ReplayPlayer::playFromStart() {
    // Done on every pass, before the game is built on the folder, so that what an earlier pass
    // left in the file does not carry over. A recording that names no best game counts as a
    // missing file.
    putFileState(folder_ / bestGameFileName, recording_.bestGameFile.value_or(FileState{}));
    // Only what belongs to one pass is reset. Pause, speed and the view beneath stay as the viewer
    // set them, so a step back with Left comes up paused.
    standing_.played = 0;
    standing_.at = times_[0];
    standing_.otherwise = false;
    gameOver_ = false;
    // The pointer may still name the game of the pass just unwound; it must be cleared before
    // anything is shown.
    game_ = nullptr;
    // Silence has to begin before the console and the game are built, or their first screens would
    // flash up during a jump. A stop at target 0 needs it too, as it must not draw either.
    if (target_ > 0 || stopAtTarget_) {
        goSilent();
    }
    Console console(gameDevices());
    Game game(console, folder_);
    watchGame(game, *this);
    runGame(game);
    // The game ended before it reached the target; screenAfter() then returns the last screen it
    // presented.
    if (stopAtTarget_) {
        throw Reached{};
    }
    // The game ended on a key that, as recorded, did not end it.
    gameOver_ = true;
    standing_.otherwise = true;
    game_ = nullptr;
    showAgain();
    waitAfterTheEnd();
}

std::chrono::microseconds ReplayPlayer::delayOf(std::size_t key) const {
    const ReplaySpeed speed = replaySpeeds[standing_.speedStep];
    // Multiplies before dividing, in microseconds, to lose little to rounding: 1520 ms lasts 760
    // ms at 2 per 1 and 3040 ms at 1 per 2.
    return std::chrono::duration_cast<Micros>(recording_.keys[key].sincePrevious) * speed.per /
           speed.times;
}

KeyEvent ReplayPlayer::feed() {
    const KeyEvent key = recording_.keys[standing_.played].key;
    ++standing_.played;
    standing_.at = times_[standing_.played];
    // The next key's delay counts from the real moment this one was handed over, so a late key
    // puts off those after it instead of bunching them.
    lastFedAt_ = real_.clock.now();
    return key;
}

std::optional<KeyEvent> ReplayPlayer::nextKey(std::chrono::milliseconds timeout) {
    // Keys go to the game only when it waits for one, never into its type-ahead queue.
    if (timeout <= std::chrono::milliseconds::zero()) {
        return std::nullopt;
    }
    // On the way to the target the game's time limit is ignored and keys follow one another at
    // once.
    if (standing_.played < target_) {
        return feed();
    }
    if (stopAtTarget_) {
        throw Reached{};
    }
    // The first wait at or past the target is where a jump ends and drawing resumes.
    if (silent_) {
        showAgain();
    } else if (standing_ != shownStanding_) {
        // A key that changed nothing on the screen still moves the line on.
        show();
    }
    return waitAndFeed(timeout);
}

std::optional<KeyEvent> ReplayPlayer::waitAndFeed(std::chrono::milliseconds timeout) {
    // The game's time limit and the key's delay run separately. When the limit passes first, the
    // game gets no key, but lastFedAt_ stands, so the delay goes on through its next wait.
    const Micros start = real_.clock.now();
    const std::optional<Micros> deadline =
        timeout == noTimeLimit ? std::nullopt : std::optional(start + Micros(timeout));
    for (;;) {
        const Micros now = real_.clock.now();
        std::optional<Micros> until = deadline;
        if (!standing_.paused && standing_.played < standing_.playable) {
            const Micros due = lastFedAt_ + delayOf(standing_.played);
            // Tested before the deadline, so that the recorded key wins when both have passed.
            if (now >= due) {
                return feed();
            }
            until = until ? std::min(*until, due) : due;
        }
        if (deadline && now >= *deadline) {
            return std::nullopt;
        }
        // Rounded up, since a remainder under a millisecond cut to 0 would make the loop spin
        // until the moment came.
        const auto wait = until
                              ? std::max(std::chrono::ceil<std::chrono::milliseconds>(*until - now),
                                         std::chrono::milliseconds{1})
                              : noTimeLimit;
        if (const std::optional<KeyEvent> key = real_.keyboard.nextKey(wait)) {
            // A viewer's key that feeds nothing may still have changed pause or speed, so the loop
            // works out the due time again.
            if (const std::optional<KeyEvent> fed = control(*key)) {
                return fed;
            }
        }
    }
}

// Obeys one key of the viewer's. Right and End return a recorded key for the game; Esc, Home and
// Left leave by exception, through the game's own calls; the rest change the standing and redraw,
// or do nothing.
std::optional<KeyEvent> ReplayPlayer::control(const KeyEvent& key) {
    // After the game is over there may be unplayed keys, but no game to take them, so Right and
    // End must not feed.
    const bool atTheEnd = gameOver_ || standing_.played == standing_.playable;
    if (key == KeyEvent::control(ControlCode::escape)) {
        throw Leave{};
    }
    if (is(key, ScanCode::home)) {
        throw Restart{0};
    }
    if (is(key, ScanCode::left)) {
        if (standing_.played > 0) {
            standing_.paused = true;
            throw Restart{standing_.played - 1};
        }
        return std::nullopt;
    }
    if (is(key, ScanCode::right) && !atTheEnd) {
        standing_.paused = true;
        return feed();
    }
    if (is(key, ScanCode::end) && !atTheEnd) {
        // The key fed here is the first of the jump; nextKey() feeds the others as the game asks
        // for them.
        target_ = standing_.playable;
        goSilent();
        return feed();
    }
    if (key == KeyEvent::character(' ')) {
        standing_.paused = !standing_.paused;
        // Restarts the delay of the coming key in full, so that the time spent paused does not
        // make it due at once.
        lastFedAt_ = real_.clock.now();
    } else if (is(key, ScanCode::up) || is(key, ScanCode::down)) {
        const int last = static_cast<int>(std::size(replaySpeeds)) - 1;
        standing_.speedStep =
            std::clamp(standing_.speedStep + (is(key, ScanCode::up) ? 1 : -1), 0, last);
    } else if (isLetter(key, 'b')) {
        standing_.beneathShown = !standing_.beneathShown;
    } else {
        return std::nullopt;
    }
    show();
    return std::nullopt;
}

void ReplayPlayer::waitAfterTheEnd() {
    for (;;) {
        if (const std::optional<KeyEvent> key = real_.keyboard.nextKey(noTimeLimit)) {
            // The result can be dropped, as control() feeds nothing once gameOver_ is set. The
            // loop ends by the exception of Esc, Home or Left.
            control(*key);
        }
    }
}

// ---- Drawing ------------------------------------------------------------------------------

void ReplayPlayer::goSilent() {
    // The clock must be read before silent_ is set, because now() returns heldAt_ itself from then
    // on.
    heldAt_ = now();
    silent_ = true;
}

// Once the replay has run to its key without drawing: the game's clock goes on from where it
// was held, and the screen as the game left it is shown.
void ReplayPlayer::showAgain() {
    if (silent_) {
        // Keeps the game's time from jumping: held at 5 s while the real clock says 2 s, the shift
        // is 3 s, and now() goes on from 5 s.
        shift_ = heldAt_ - real_.clock.now();
        silent_ = false;
    }
    lastFedAt_ = real_.clock.now();
    show();
}

void ReplayPlayer::show() {
    if (silent_) {
        return;
    }
    // The comparison is exact and waits for the closing tally with all playable keys in, as the
    // recorded money is the final sum. The mark is set before composing, so this very screen
    // carries it.
    if (game_ != nullptr && recording_.wealth && phase_ == Phase::showFinalTally &&
        standing_.played == standing_.playable && game_->state.wealth != *recording_.wealth) {
        standing_.otherwise = true;
    }
    real_.display.present(composed(), cursor_);
    shownStanding_ = standing_;
    noteStanding();
}

void ReplayPlayer::noteStanding() {
    if (options_.standingChanged) {
        options_.standingChanged(standing_);
    }
}

Screen ReplayPlayer::composed() const {
    // Works on a copy, so that frame_ stays as the game drew it and turning the view beneath off
    // needs no redraw by the game.
    Screen screen = frame_;
    if (standing_.beneathShown && game_ != nullptr && phase_ == Phase::runCommandLoop) {
        const GameState& state = game_->state;
        const int viewRow = roundToInt(state.viewRow);
        const int viewColumn = roundToInt(state.viewColumn);
        for (int i = 0; i < siteWindowRows; ++i) {
            for (int j = 0; j < siteWindowColumns; ++j) {
                const int row = viewRow + i;
                const int column = viewColumn + j;
                // The window's top and left count from 1, the screen's cells from 0.
                Cell& cell = screen[siteWindowTop - 1 + i][siteWindowLeft - 1 + j];
                const bool marker = i == markerRowOffset && j == markerColumnOffset;
                if (row == roundToInt(state.treasureRow) &&
                    column == roundToInt(state.treasureColumn)) {
                    // Where the marker stands on the treasure its character stays and only the
                    // colour tells of the find.
                    cell = {marker ? cell.character : static_cast<std::uint8_t>(treasureMark),
                            treasureAttribute};
                } else if (!marker && game_->siteGrid.surface(row, column) == unexcavatedGround &&
                           game_->siteGrid.buried(row, column) != openGround) {
                    cell = {static_cast<std::uint8_t>(game_->siteGrid.buried(row, column)),
                            buriedAttribute};
                }
            }
        }
    }
    if (options_.statusOnScreen) {
        const std::string row = replayStatusRow(standing_);
        for (int column = 0; column < screenColumns; ++column) {
            screen[statusRow - 1][column] = {static_cast<std::uint8_t>(row[column]),
                                             replayStatusAttribute};
        }
    }
    return screen;
}

// ---- The game's devices -------------------------------------------------------------------

void ReplayPlayer::present(const Screen& screen, const CursorState& cursor) {
    // Kept even while silent: showAgain() draws it when the jump ends, and screenAfter() returns
    // it.
    frame_ = screen;
    cursor_ = cursor;
    show();
}

void ReplayPlayer::startTone(int frequencyHz, Micros duration) {
    if (!silent_) {
        real_.speaker.startTone(frequencyHz, duration);
    }
}

void ReplayPlayer::silence() {
    // Passed on even while silent, so that a tone begun before a jump can still be cut off.
    real_.speaker.silence();
}

void ReplayPlayer::beep() {
    if (!silent_) {
        real_.speaker.beep();
    }
}

std::optional<Micros> ReplayPlayer::settle() {
    return real_.speaker.settle();
}

TimeOfDay ReplayPlayer::timeOfDay() {
    return recording_.seed;
}

Micros ReplayPlayer::now() {
    return silent_ ? heldAt_ : real_.clock.now() + shift_;
}

void ReplayPlayer::sleepFor(Micros duration) {
    if (silent_) {
        // Time slept is added to the held clock instead of being waited out; a negative duration
        // must not turn it back.
        heldAt_ += std::max(duration, Micros{0});
    } else {
        real_.clock.sleepFor(duration);
    }
}

void ReplayPlayer::phaseBegins(const Game& game, Phase phase) {
    // Points at the local game of playFromStart(), so it holds only as long as that pass runs.
    game_ = &game;
    phase_ = phase;
}

// ---- For the tests and the benches --------------------------------------------------------

Screen ReplayPlayer::screenAfter(std::size_t keys) {
    // A count beyond the playable keys stops at the last of them. The pass stays silent and ends
    // at the game's first wait after the target, before any key of a viewer is read.
    target_ = std::min(keys, standing_.playable);
    stopAtTarget_ = true;
    try {
        playFromStart();
    } catch (const Reached&) {
    }
    stopAtTarget_ = false;
    return frame_;
}

Screen replayScreenAfter(const Recording& recording, const std::filesystem::path& folder,
                         std::size_t keys) {
    NoDevices none;
    ReplayPlayer player(recording, folder, none.devices(), {false, {}});
    return player.screenAfter(keys);
}

} // namespace vorna
