#pragma once

#include "console/update_lock.h"
#include "game/replay/recording.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorna {

// The files a game reads besides the best-game file: the ten site files and the screen
// template, in that order.
inline constexpr std::array<std::string_view, 11> gameFileNames = {
    "VORNA.S1", "VORNA.S2", "VORNA.S3", "VORNA.S4",  "VORNA.S5",  "VORNA.S6",
    "VORNA.S7", "VORNA.S8", "VORNA.S9", "VORNA.S10", "VORNA.SCR",
};
inline constexpr std::string_view bestGameFileName = "VORNA.TOP";

// How a file of `folder` stands: missing, readable with its bytes, or there but not readable as
// a regular file. Nothing but a regular file is opened, so a pipe never holds the reader up.
// `lock` says whether the file is read under this game's own update lock of it.
FileState fileStateIn(const std::filesystem::path& folder, std::string_view name,
                      OwnLock lock = OwnLock::none);

// The site files and the template of a folder, as a game there would find them.
struct GameFiles {
    std::array<FileState, gameFileNames.size()> files;

    static GameFiles readFrom(const std::filesystem::path& folder);
    // Sixteen hexadecimal digits that differ for any other bytes or states of the files.
    std::string digest() const;
    // Puts the files into `folder` as they stand here: a file missing here is missing there,
    // and one that was not readable is a folder of its name, which the game cannot read either.
    void writeTo(const std::filesystem::path& folder) const;
};

// Puts the best-game file of a recording into `folder`, in the place of whatever stands there.
void putFileState(const std::filesystem::path& path, const FileState& state);

} // namespace vorna
