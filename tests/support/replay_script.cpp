/*
 * Reads the end-to-end tests' game scripts and turns their steps into key events. readReplay
 * splits a script into steps; keysOfStep then gives the keys of one step, by name through
 * expandKeys and scriptKey, or byte by byte for typed text. Step names aren't checked here: one
 * that presses no keys just gives an empty list.
 */
#include "tests/support/replay_script.h"

#include "tests/support/game_fixture.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vorna::testing {

std::filesystem::path replayFolder() {
    return sourceDirectory() / "tests" / "e2e" / "replays";
}

std::vector<std::string> replayNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(replayFolder())) {
        if (entry.path().extension() == ".replay") {
            names.push_back(entry.path().stem().string());
        }
    }
    // A directory is listed in no set order, so sorting keeps the order of the tests the same
    // everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<ReplayStep> readReplay(const std::string& name) {
    std::vector<ReplayStep> steps;
    // A script that can't be read counts as empty and gives no steps.
    std::istringstream script(readWholeFile(replayFolder() / (name + ".replay")));
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        // Skipped lines are counted too, so the number matches the line in the file.
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Only the first blank splits: "type a b" gives the step "type" and the argument "a b".
        // Without a blank the whole line is the step.
        const std::size_t blank = line.find(' ');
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
        // A star repeats only with something on both sides: "Down*3" gives Down three times, while
        // "*3" and "a*" stay as they are. A count that isn't a number makes std::stoul throw.
        if (star == std::string::npos || star == 0 || star + 1 == word.size()) {
            keys.push_back(word);
            continue;
        }
        keys.insert(keys.end(), std::stoul(word.substr(star + 1)), word.substr(0, star));
    }
    return keys;
}

KeyEvent scriptKey(const std::string& name) {
    static const std::map<std::string, KeyEvent> named = {
        {"Up", KeyEvent::extended(ScanCode::up)},
        {"Down", KeyEvent::extended(ScanCode::down)},
        {"Left", KeyEvent::extended(ScanCode::left)},
        {"Right", KeyEvent::extended(ScanCode::right)},
        {"Space", KeyEvent::character(' ')},
        {"Enter", KeyEvent::control(ControlCode::enter)},
        {"Escape", KeyEvent::control(ControlCode::escape)},
    };
    if (const auto found = named.find(name); found != named.end()) {
        return found->second;
    }
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // may hold.
    if (name.size() != 1 || !std::isalnum(static_cast<unsigned char>(name[0]))) {
        throw std::invalid_argument("no key for '" + name + "'");
    }
    return KeyEvent::character(static_cast<std::uint8_t>(name[0]));
}

std::vector<KeyEvent> keysOfStep(const ReplayStep& step) {
    std::vector<KeyEvent> keys;
    if (step.step == "keys") {
        for (const std::string& name : expandKeys(step.argument)) {
            keys.push_back(scriptKey(name));
        }
    } else if (step.step == "type") {
        // Typed text bypasses scriptKey, so blanks and punctuation are allowed.
        for (const char c : step.argument) {
            keys.push_back(KeyEvent::character(static_cast<std::uint8_t>(c)));
        }
    }
    return keys;
}

} // namespace vorna::testing
