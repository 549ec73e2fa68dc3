#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::data {

// One file as the game reads it: its name in the game folder and its code page 437 bytes.
struct OutputFile {
    std::string name;
    std::string bytes;
};

// The outcome of converting one source: the bytes are complete only when there are no problems.
struct FileResult {
    OutputFile file;
    std::vector<std::string> problems;
};

struct Conversion {
    std::vector<OutputFile> files;
    std::vector<std::string> problems;
};

// Converts one readable source, chosen by its name ("site3.txt", "screen.txt", "best.txt").
FileResult convertSource(std::string_view sourceName, std::string_view utf8Text);

// Converts every source the game needs from `sourceDirectory`.
Conversion convertSources(const std::filesystem::path& sourceDirectory);

// A field's text as stored in a file, quoted where the field reader would otherwise lose
// leading or trailing blanks or split it at a comma. No CR LF.
std::string encodeField(std::string_view cp437Text);

// The panel cells that do not stand for their 2x2 block of the plan: a panel cell is blank
// exactly when the four plan cells it covers are blank. Each entry names the cell.
std::vector<std::string> halfScaleProblems(const std::vector<std::string>& plan,
                                           const std::vector<std::string>& panel);

} // namespace vorna::data
