#pragma once

#include "console/devices.h"
#include "game/replay/recording.h"
#include "game/replay/replay_player.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorna::testing {

// The time of day of the end-to-end tests' frozen clock, and so of their games' seed.
inline constexpr TimeOfDay noon{12, 0, 0, 0};

// The game on the scripted device in `folder` from the seed of `seed`, its keys given one at
// each wait for a key as a replay gives them: the screen at each wait, screens[k] once k keys
// were given, up to `keys`.size() or as far as the game went before it ended; with `cursors`,
// the cursor at each of them too.
std::vector<Screen> screensAtEachKey(const std::filesystem::path& folder, TimeOfDay seed,
                                     const std::vector<KeyEvent>& keys,
                                     std::vector<CursorState>* cursors = nullptr);
// The same for the keys a replay of `recording` plays.
std::vector<Screen> screensAtEachKey(const std::filesystem::path& folder,
                                     const Recording& recording,
                                     std::vector<CursorState>* cursors = nullptr);

// The recording of a game played on the scripted device in `folder` from `seed`, each of
// `keys` given once the game waits for one, made by the recorder as the program makes it; the
// time between two keys is `between`.
Recording recordGame(const std::filesystem::path& folder, TimeOfDay seed,
                     const std::vector<KeyEvent>& keys,
                     std::chrono::milliseconds between = std::chrono::milliseconds{100});

// The game that the script replays/NAME.replay plays, recorded in `folder`, which is made as the
// script asks first: the shipped data, its best-game file, its files removed.
Recording recordScript(const std::string& name, const std::filesystem::path& folder);

// A recording of the tests by name: the game a script replays/NAME.replay plays, recorded in
// `folder` (recordScript), or "ten_sites", the long one kept with them.
Recording testRecording(const std::string& name, const std::filesystem::path& folder);

// A long game of the shipped data from noon's seed, made by playing it: the site chosen at the
// briefing, a dig or two on the way to each treasure, refused moves at the edges, ten finds,
// the congratulations and the closing key.
Recording tenSitesGame(const std::filesystem::path& folder);

// Where a replay of `recording` stands once paused at `keys` keys, at the recorded speed.
ReplayStanding pausedAt(const Recording& recording, std::size_t keys);
// The screen as a replay shows it on the terminal and in the window: the game's rows 1 to 24,
// and the replay's line on row 25.
Screen shownByReplay(Screen game, const ReplayStanding& standing);

// Where two screens first differ ("row 4, column 13: 'X' 4E where 'o' 6F was expected"), or
// empty where they are the same.
std::string screenDifference(const Screen& shown, const Screen& expected);

// The long recording kept with the tests (replays/ten_sites.vorna), made by tenSitesGame.
inline constexpr const char* tenSitesRecordingName = "ten_sites.vorna";

} // namespace vorna::testing
