#include "game/site/review_keys.h"

#include "game/site/help_text.h"
#include "game/site/screen_layout.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace vorna {

namespace {

constexpr std::uint8_t boxColours = (blue << 4) | white;
constexpr std::string_view closing = "ANY KEY GOES BACK";

// The double frame of the box, in code page 437.
constexpr char topLeft = '\xC9';
constexpr char topRight = '\xBB';
constexpr char bottomLeft = '\xC8';
constexpr char bottomRight = '\xBC';
constexpr char across = '\xCD';
constexpr char down = '\xBA';

// A frame row: the corners, a label after two lines, lines to the other corner.
std::string frameRow(char left, std::string_view label, char right, std::size_t width) {
    std::string row(width, across);
    row.front() = left;
    row.back() = right;
    if (!label.empty()) {
        row.replace(2, label.size() + 2, " " + std::string(label) + " ");
    }
    return row;
}

} // namespace

Screen withHelpBox(const Screen& screen, HelpPhase phase) {
    const HelpBox help = helpBox(phase);
    std::size_t inner = std::max(help.title.size(), closing.size()) + 2;
    for (const std::string& line : help.lines) {
        inner = std::max(inner, line.size());
    }
    // Two blanks on each side inside the frame, a blank row under the top and over the bottom.
    std::size_t width = inner + 6;
    // As wide on either side of it: the screen's frame shows alike left and right.
    width += (screenColumns - width) % 2;
    std::vector<std::string> rows{frameRow(topLeft, help.title, topRight, width),
                                  std::string(1, down) + std::string(width - 2, ' ') + down};
    for (const std::string& line : help.lines) {
        std::string row = std::string(1, down) + "  " + line;
        row.resize(width - 1, ' ');
        rows.push_back(row + down);
    }
    rows.push_back(rows[1]);
    rows.push_back(frameRow(bottomLeft, closing, bottomRight, width));

    Screen boxed = screen;
    const int top = std::max(0, (screenRows - 1 - static_cast<int>(rows.size())) / 2);
    const int left = (screenColumns - static_cast<int>(width)) / 2;
    for (std::size_t i = 0; i < rows.size() && top + static_cast<int>(i) < screenRows; ++i) {
        for (std::size_t j = 0; j < rows[i].size(); ++j) {
            boxed[top + i][left + j] = {static_cast<std::uint8_t>(rows[i][j]), boxColours};
        }
    }
    return boxed;
}

ReviewKeys::ReviewKeys(Display& display, Keyboard& keyboard, ScreenDescriber* describer,
                       std::function<bool()> listening)
    : display_(display), keyboard_(keyboard), describer_(describer),
      listening_(std::move(listening)) {}

bool ReviewKeys::listening() const {
    return describer_ != nullptr && (!listening_ || listening_());
}

void ReviewKeys::present(const Screen& screen, const CursorState& cursor) {
    shown_ = screen;
    cursor_ = cursor;
    // A new picture from the game takes the box's place.
    boxShown_ = false;
    display_.present(screen, cursor);
}

std::optional<KeyEvent> ReviewKeys::nextKey(std::chrono::milliseconds timeout) {
    if (describer_ != nullptr) {
        describer_->keyWanted();
    }
    for (;;) {
        const std::optional<KeyEvent> key = keyboard_.nextKey(timeout);
        if (!key) {
            return std::nullopt;
        }
        if (boxShown_) {
            // The key that takes the box away does nothing else.
            boxShown_ = false;
            display_.present(shown_, cursor_);
            continue;
        }
        if (!takes(*key)) {
            return key;
        }
    }
}

void ReviewKeys::dropTypedAhead() {
    keyboard_.dropTypedAhead();
}

void ReviewKeys::phaseBegins(const Game& game, Phase phase) {
    game_ = &game;
    phase_ = phase;
}

bool ReviewKeys::takes(const KeyEvent& key) {
    const std::optional<HelpPhase> phase =
        game_ != nullptr ? helpPhaseOf(*game_, phase_) : std::nullopt;
    if (!phase || key.kind != KeyEvent::Kind::extended) {
        return false;
    }
    const auto code = static_cast<ScanCode>(key.code);
    if (code == ScanCode::f1) {
        if (listening()) {
            describer_->sayHelp();
        } else {
            showBox(*phase);
        }
        return true;
    }
    if (!listening()) {
        return false;
    }
    switch (code) {
    case ScanCode::f2:
        describer_->sayFigures();
        return true;
    case ScanCode::f3:
        describer_->sayPlan();
        return true;
    case ScanCode::f4:
        describer_->sayAround();
        return true;
    default:
        return false;
    }
}

void ReviewKeys::showBox(HelpPhase phase) {
    // The cursor of a line being typed hides under the box.
    display_.present(withHelpBox(shown_, phase), {cursor_.row, cursor_.column, false});
    boxShown_ = true;
}

} // namespace vorna
