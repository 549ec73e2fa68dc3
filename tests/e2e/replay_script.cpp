/*
 * Finds replay scripts in the source tree and parses them into steps. Names from replayNames carry
 * no extension; readReplay adds it back and splits lines into a first word and the rest.
 * expandKeys separately unfolds repeated key words.
 */
#include "tests/e2e/replay_script.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vorna::e2e {

std::filesystem::path replayFolder() {
    return std::filesystem::path(VORNA_E2E_SOURCE_DIR) / "tests" / "e2e" / "replays";
}

std::string readText(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> replayNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(replayFolder())) {
        if (entry.path().extension() == ".replay") {
            names.push_back(entry.path().stem().string());
        }
    }
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<ReplayStep> readReplay(const std::string& name) {
    std::vector<ReplayStep> steps;
    std::istringstream script(readText(replayFolder() / (name + ".replay")));
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        // Counted before the skip, so numbers match the file's own lines.
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::size_t blank = line.find(' ');
        // Only the first blank splits: "a b c" gives "a" and "b c".
        steps.push_back({lineNumber, line, line.substr(0, blank),
                         blank == std::string::npos ? "" : line.substr(blank + 1)});
    }
    return steps;
}

std::vector<std::string> expandKeys(const std::string& words) {
    std::vector<std::string> keys;
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        const std::size_t star = word.rfind('*');
        // A star at either end is part of the key, so "*" stays itself.
        if (star == std::string::npos || star == 0 || star + 1 == word.size()) {
            keys.push_back(word);
            continue;
        }
        // "Left*3" becomes Left three times; a count that does not start as a number makes
        // std::stoul throw.
        keys.insert(keys.end(), std::stoul(word.substr(star + 1)), word.substr(0, star));
    }
    return keys;
}

} // namespace vorna::e2e
