#pragma once

#include "console/devices.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vorna::testing {

// Recorded games, replays/NAME.replay, one step a line ('#' starts a comment):
//   top TEXT          the best-game file before the game (a CR LF is added)
//   remove FILE       FILE taken from the game folder before the game
//   wait TEXT         wait until TEXT shows
//   keys K1 K2*N      keys by tmux names, K2 pressed N times
//   type TEXT         typed as it stands
//   sleep MS          nothing for MS milliseconds (a pause that drops the keys typed in it)
//   screen POINT      the screen at POINT, as replays/NAME/POINT.screen holds it
//   exit STATUS       the game ends with STATUS
// After the game the best-game file equals replays/NAME/VORNA.TOP.
struct ReplayStep {
    int line = 0;
    // The line as it stands, for traces.
    std::string text;
    std::string step;
    std::string argument;
};

std::filesystem::path replayFolder();
// The names of the recordings, sorted.
std::vector<std::string> replayNames();
// The steps of replays/NAME.replay, comments and blank lines left out.
std::vector<ReplayStep> readReplay(const std::string& name);
// The keys of a `keys` step, K*N repeated.
std::vector<std::string> expandKeys(const std::string& words);

// A key by its tmux name as the scripts give it: Up, Down, Left, Right, Space, Enter, Escape,
// or a letter or digit.
KeyEvent scriptKey(const std::string& name);
// The keys a step presses, in order: a `keys` step's names, a `type` step's characters.
std::vector<KeyEvent> keysOfStep(const ReplayStep& step);

} // namespace vorna::testing
