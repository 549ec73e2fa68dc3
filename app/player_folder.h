#pragma once

#include "app/options.h"

#include <filesystem>
#include <optional>

namespace vorna {

// The player's own folder, ${XDG_DATA_HOME:-$HOME/.local/share}/vorna, from the values of those
// two variables (null when unset). An XDG_DATA_HOME that is empty or not absolute counts as
// unset, as the XDG rules ask; std::nullopt when HOME is needed and unset or empty.
std::optional<std::filesystem::path> playerFolderFor(const char* xdgDataHome, const char* home);

// The file beside a program in its build tree that names, on its first line, the data folder
// that program plays from (the source tree's), absolute or relative to the program's folder.
// The build writes it; no install carries it, and the program holds no path of its build.
inline constexpr const char* dataFolderNote = "vorna-data-folder";

// The data folder of the program at `executable`, found from the program's place alone: the
// folder that the note beside it names (in its build tree), otherwise ../share/vorna beside it
// (installed) or ../share/games/vorna (the Debian games layout: /usr/games with
// /usr/share/games), the latter first for a program in a folder named games. std::nullopt when
// none of them holds the screen template.
std::optional<std::filesystem::path> findDataFolder(const std::filesystem::path& executable);

// Makes `folder` where it is missing (each new folder on the way with mode 0700) and brings it
// up to date from `data`: the site files and the screen template replaced by fresh copies
// where they differ, the best-game file copied only where the folder has none. A copy is a new
// file beside the old name, renamed over it, so that a link or a pipe planted there is
// replaced, never written through or opened. The best-game file comes first; then, under its
// update lock, the temporary files that killed refreshes left are removed. Throws
// std::runtime_error naming the path that failed.
void preparePlayerFolder(const std::filesystem::path& folder, const std::filesystem::path& data);

// The folder this run plays in: --folder's as it stands (it must be a folder), or the player's
// own, prepared from the data found beside the program. Throws std::runtime_error with the
// reason when there is none.
std::filesystem::path gameFolderFor(const Options& options);

} // namespace vorna
