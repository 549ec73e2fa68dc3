#include "console/console.h"

#include "console/fatal_error.h"
#include "console/number_format.h"
#include "console/number_syntax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace vorna {

namespace {

constexpr int windowFirstRow = 1;
constexpr int windowLastRow = 24;
constexpr int waitingColumn = screenColumns + 1;
constexpr int tabWidth = 8;

constexpr std::size_t lineCapacity = 255;
// The keyboard's type-ahead queue holds this many keys; those typed while it is full are lost.
constexpr std::size_t typeAheadCapacity = 15;
// Codes below this one are control characters.
constexpr std::uint8_t firstPrintable = ' ';

// The tone timer counts periods of 1/582.6 s, 33 to a clock tick, in 16 bits: a tone lasts
// at most 65535 periods, about 112 seconds, however many ticks are asked for.
constexpr double timerPeriodsPerSecond = 582.6;
constexpr double periodsPerTick = 33.0;
constexpr double mostPeriods = 65535.0;
constexpr double shortestTicks = 1.0 / 44.0;
constexpr double mostTicks = 65535.0;
constexpr int lowestFrequencyHz = 37;
constexpr int highestFrequencyHz = 32767;

constexpr std::uint32_t randomMultiplier = 16598013;
constexpr std::uint32_t randomIncrement = 12820163;
constexpr std::uint32_t randomModulus = 1U << 24;

Cell blank(std::uint8_t attribute) {
    return {static_cast<std::uint8_t>(' '), attribute};
}

std::uint8_t attributeOf(int foreground, int background) {
    const int blink = foreground >= 16 ? 0x80 : 0;
    return static_cast<std::uint8_t>(blink | ((background & 7) << 4) | (foreground & 15));
}

std::string keyText(const KeyEvent& key) {
    if (key.kind == KeyEvent::Kind::extended) {
        return {charOf(ControlCode::extendedKeyPrefix), static_cast<char>(key.code)};
    }
    return std::string(1, static_cast<char>(key.code));
}

bool allBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// What a finished input line means to promptNumber.
struct LineVerdict {
    std::optional<float> value; // set when the line is accepted
    std::string_view message;   // "Overflow" or "Type mismatch" before the refusal
};

LineVerdict judgeLine(std::string_view line) {
    const NumberScan scan = scanNumber(line);
    if (!scan.found) {
        return allBlanks(line) ? LineVerdict{0.0F, {}} : LineVerdict{};
    }
    if (!allBlanks(line.substr(std::min(scan.length, line.size())))) {
        return {};
    }
    switch (scan.error) {
    case NumberError::none:
        return {scan.value, {}};
    case NumberError::overflow:
        return {std::nullopt, "Overflow"};
    case NumberError::typeMismatch:
        return {std::nullopt, "Type mismatch"};
    }
    return {};
}

} // namespace

Console::Console(Devices devices) : devices_(devices) {}

// ---- Screen -------------------------------------------------------------------------------

void Console::moveCursor(int row, int column) {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns) {
        throw FatalError(ErrorCode::illegalFunctionCall, FailurePoint::moveCursor);
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Console::setColors(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        throw FatalError(ErrorCode::illegalFunctionCall, FailurePoint::setColors);
    }
    attribute_ = attributeOf(foreground, background);
}

void Console::clearScreen() {
    for (auto& row : screen_) {
        row.fill(blank(attribute_));
    }
    cursorRow_ = 1;
    cursorColumn_ = 1;
    screenChanged_ = true;
}

void Console::writeText(std::string_view text, bool endLine) {
    writeItem(text, true, endLine);
}

void Console::writeNumber(float value, bool endLine) {
    writeItem(formatNumber(value) + " ", true, endLine);
}

void Console::writePicture(std::string_view mask, float value, bool endLine) {
    writeItem(formatPicture(mask, value), false, endLine);
}

void Console::writeItem(std::string_view item, bool fitTest, bool endLine) {
    const int columnsLeft = screenColumns - cursorColumn_ + 1;
    if (fitTest && !item.empty() && static_cast<int>(item.size()) > columnsLeft &&
        cursorColumn_ != 1) {
        lineBreak();
    }
    for (const char c : item) {
        writeCharacter(static_cast<std::uint8_t>(c));
    }
    if (endLine) {
        lineBreak();
    }
}

void Console::writeCharacter(std::uint8_t c) {
    switch (static_cast<ControlCode>(c)) {
    case ControlCode::bell:
        devices_.speaker.beep();
        return;
    case ControlCode::tab:
        do {
            putGlyph(' ');
        } while ((cursorColumn_ - 1) % tabWidth != 0);
        return;
    case ControlCode::lineFeed:
    case ControlCode::carriageReturn:
        lineBreak();
        return;
    case ControlCode::cursorHome:
        cursorRow_ = 1;
        cursorColumn_ = 1;
        return;
    case ControlCode::clearWindow:
        for (int row = windowFirstRow; row <= windowLastRow; ++row) {
            screen_[row - 1].fill(blank(attribute_));
        }
        cursorRow_ = 1;
        cursorColumn_ = 1;
        screenChanged_ = true;
        return;
    case ControlCode::cursorRight:
        if (cursorColumn_ < screenColumns) {
            ++cursorColumn_;
        } else if (cursorRow_ < windowLastRow) {
            ++cursorRow_;
            cursorColumn_ = 1;
        }
        return;
    case ControlCode::cursorLeft:
        if (cursorColumn_ > 1) {
            --cursorColumn_;
        } else if (cursorRow_ > windowFirstRow) {
            --cursorRow_;
            cursorColumn_ = screenColumns;
        }
        return;
    case ControlCode::cursorUp:
        if (cursorRow_ > windowFirstRow) {
            --cursorRow_;
        }
        return;
    case ControlCode::cursorDown:
        if (cursorRow_ < windowLastRow) {
            ++cursorRow_;
        }
        return;
    default:
        putGlyph(c);
        return;
    }
}

void Console::putGlyph(std::uint8_t c) {
    if (cursorColumn_ == waitingColumn) {
        lineBreak();
    }
    screen_[cursorRow_ - 1][cursorColumn_ - 1] = {c, attribute_};
    ++cursorColumn_;
    screenChanged_ = true;
}

bool Console::lineBreak() {
    cursorColumn_ = 1;
    if (cursorRow_ < windowLastRow) {
        ++cursorRow_;
        return false;
    }
    scrollWindow();
    cursorRow_ = windowLastRow;
    return true;
}

void Console::scrollWindow() {
    std::copy(screen_.begin() + windowFirstRow, screen_.begin() + windowLastRow,
              screen_.begin() + windowFirstRow - 1);
    screen_[windowLastRow - 1].fill(blank(attribute_));
    screenChanged_ = true;
}

// ---- System output ------------------------------------------------------------------------

void Console::writeSystemText(std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '\r':
            cursorColumn_ = 1;
            break;
        case '\n':
            systemNextRow();
            break;
        default:
            if (cursorColumn_ == waitingColumn) {
                cursorColumn_ = 1;
                systemNextRow();
            }
            screen_[cursorRow_ - 1][cursorColumn_ - 1].character = static_cast<std::uint8_t>(c);
            screenChanged_ = true;
            // The system moves on to the next row as soon as column 80 is written.
            if (++cursorColumn_ > screenColumns) {
                cursorColumn_ = 1;
                systemNextRow();
            }
            break;
        }
    }
}

void Console::systemLineBreak() {
    writeSystemText("\r\n");
}

// The system's own output knows nothing of the text window: it goes down to row 25 and then
// scrolls the whole screen, the new row taking the colours of the cell under the cursor.
void Console::systemNextRow() {
    if (cursorRow_ < screenRows) {
        ++cursorRow_;
        return;
    }
    const std::uint8_t colours = screen_[screenRows - 1][cursorColumn_ - 1].attribute;
    std::copy(screen_.begin() + 1, screen_.end(), screen_.begin());
    screen_[screenRows - 1].fill(blank(colours));
    screenChanged_ = true;
}

// ---- Keyboard -----------------------------------------------------------------------------

std::string Console::pollKey() {
    if (typeAhead_.empty()) {
        std::optional<KeyEvent> key = devices_.keyboard.nextKey(std::chrono::milliseconds{0});
        if (!key) {
            presentIfChanged();
            // Every loop of the game that polls does nothing else until a key comes, so once
            // a poll has come back empty the next one waits for the key: the game sleeps
            // instead of spinning, and the first empty poll still answers at once.
            if (emptyPolls_ > 0) {
                key = nextKeyWithin(noTimeLimit);
            }
        }
        if (!key) {
            ++emptyPolls_;
            return {};
        }
        typeAhead_.push_back(*key);
    }
    emptyPolls_ = 0;
    return keyText(takeQueuedKey());
}

std::string Console::waitKey() {
    const KeyEvent key = nextKeyWaiting();
    return key.kind == KeyEvent::Kind::extended
               ? std::string(1, charOf(ControlCode::extendedKeyPrefix))
               : std::string(1, static_cast<char>(key.code));
}

KeyEvent Console::nextKeyWaiting() {
    emptyPolls_ = 0;
    presentIfChanged();
    while (typeAhead_.empty()) {
        if (std::optional<KeyEvent> key = nextKeyWithin(noTimeLimit)) {
            typeAhead_.push_back(*key);
        }
    }
    return takeQueuedKey();
}

KeyEvent Console::takeQueuedKey() {
    const KeyEvent key = typeAhead_.front();
    typeAhead_.pop_front();
    if (observer_ != nullptr) {
        observer_->keyTaken(key);
    }
    return key;
}

std::optional<KeyEvent> Console::nextKeyWithin(std::chrono::milliseconds timeout) {
    // The speaker lets go of its device while the game waits, when its turn comes.
    if (const auto turn = devices_.speaker.settle()) {
        const auto turnMs = std::chrono::ceil<std::chrono::milliseconds>(*turn);
        timeout = std::min(timeout, std::max(turnMs, std::chrono::milliseconds{1}));
    }
    return devices_.keyboard.nextKey(timeout);
}

// The keys typed while the game waited for its tone join the queue, as far as it has room.
void Console::takeTypedAhead() {
    while (const std::optional<KeyEvent> key =
               devices_.keyboard.nextKey(std::chrono::milliseconds{0})) {
        if (typeAhead_.size() < typeAheadCapacity) {
            typeAhead_.push_back(*key);
        }
    }
}

void Console::flushKeys() {
    typeAhead_.clear();
    devices_.keyboard.dropTypedAhead();
}

float Console::promptNumber(std::string_view prompt) {
    for (;;) {
        writeItem(prompt, false, false);
        const std::string line = readLine();
        lineBreak();
        const LineVerdict verdict = judgeLine(line);
        if (verdict.value) {
            return *verdict.value;
        }
        lineBreak();
        if (!verdict.message.empty()) {
            writeItem(verdict.message, false, true);
        }
        writeItem("Redo from start", false, true);
    }
}

namespace {

// What a key does to the line being typed.
enum class LineKey { typed, enter, breakKey, backspace, eraseLine, ignored };

LineKey lineKeyOf(const KeyEvent& key) {
    if (key.kind == KeyEvent::Kind::extended) {
        return LineKey::ignored;
    }
    switch (static_cast<ControlCode>(key.code)) {
    case ControlCode::enter:
        return LineKey::enter;
    case ControlCode::ctrlC:
        return LineKey::breakKey;
    case ControlCode::backspace:
        return LineKey::backspace;
    case ControlCode::escape:
        return LineKey::eraseLine;
    case ControlCode::tab:
        return LineKey::typed;
    default:
        return key.code < firstPrintable ? LineKey::ignored : LineKey::typed;
    }
}

} // namespace

// The line typed so far, with where each of its characters stands on the screen, so that
// Backspace can take it back even after the echo has wrapped or scrolled.
struct Console::TypedLine {
    std::string text;
    std::vector<std::pair<int, int>> places;
};

std::string Console::readLine() {
    TypedLine line;
    cursorVisible_ = true;
    for (;;) {
        const KeyEvent key = nextKeyWaiting();
        switch (lineKeyOf(key)) {
        case LineKey::typed:
            echoTyped(line, key.code);
            break;
        case LineKey::enter:
            cursorVisible_ = false;
            return line.text;
        case LineKey::breakKey:
            breakLine();
        case LineKey::backspace:
            if (!line.text.empty()) {
                eraseLastTyped(line);
            }
            break;
        case LineKey::eraseLine:
            while (!line.text.empty()) {
                eraseLastTyped(line);
            }
            break;
        case LineKey::ignored:
            break;
        }
    }
}

void Console::echoTyped(TypedLine& line, std::uint8_t c) {
    if (line.text.size() == lineCapacity) {
        devices_.speaker.beep();
        return;
    }
    if (cursorColumn_ == waitingColumn && lineBreak()) {
        // The text window scrolled; row 25 lies outside it and stayed.
        for (auto& place : line.places) {
            if (place.first <= windowLastRow) {
                --place.first;
            }
        }
    }
    // A tab stays in the line as a blank of the number syntax but takes one column.
    line.places.emplace_back(cursorRow_, cursorColumn_);
    putGlyph(c == byteOf(ControlCode::tab) ? ' ' : c);
    line.text.push_back(static_cast<char>(c));
}

void Console::eraseLastTyped(TypedLine& line) {
    const auto [row, column] = line.places.back();
    screen_[row - 1][column - 1] = blank(attribute_);
    screenChanged_ = true;
    cursorRow_ = row;
    cursorColumn_ = column;
    line.places.pop_back();
    line.text.pop_back();
}

void Console::breakLine() {
    writeItem("*Break*", false, false);
    cursorVisible_ = false;
    throw BreakRequested();
}

// ---- Speaker ------------------------------------------------------------------------------

void Console::playTone(int frequencyHz, double ticks) {
    const double roundedTicks = std::nearbyint(ticks);
    if (!(roundedTicks >= 0.0 && roundedTicks <= mostTicks)) {
        throw FatalError(ErrorCode::illegalFunctionCall, FailurePoint::playTone);
    }
    if (ticks == 0.0) {
        devices_.speaker.silence();
        toneEndsAt_ = devices_.clock.now();
        return;
    }
    if (ticks < shortestTicks) {
        return;
    }
    const std::chrono::microseconds now = devices_.clock.now();
    if (now < toneEndsAt_) {
        presentIfChanged();
        devices_.clock.sleepFor(toneEndsAt_ - now);
        takeTypedAhead();
    }
    if (frequencyHz != 0 && (frequencyHz < lowestFrequencyHz || frequencyHz > highestFrequencyHz)) {
        throw FatalError(ErrorCode::illegalFunctionCall, FailurePoint::playTone);
    }
    const double periods = std::min(ticks * periodsPerTick, mostPeriods);
    const std::chrono::microseconds duration{std::llround(periods / timerPeriodsPerSecond * 1e6)};
    // A frequency of 0 is a rest: it sounds nothing but holds up the next tone as long.
    if (frequencyHz != 0) {
        devices_.speaker.startTone(frequencyHz, duration);
        if (observer_ != nullptr) {
            observer_->toneStarted(frequencyHz, duration);
        }
    }
    toneEndsAt_ = devices_.clock.now() + duration;
}

// ---- Random numbers and the clock ---------------------------------------------------------

void Console::seedRandom(double value) {
    std::array<std::uint8_t, sizeof(double)> bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8));
    };
    const std::uint32_t mixed = word(4) ^ word(6);
    randomState_ = (randomState_ & 0xFFU) | (mixed << 8);
    if (observer_ != nullptr) {
        observer_->seedTaken(value);
    }
}

float Console::randomFraction() {
    const std::uint64_t next =
        static_cast<std::uint64_t>(randomState_) * randomMultiplier + randomIncrement;
    randomState_ = static_cast<std::uint32_t>(next % randomModulus);
    return static_cast<float>(randomState_) / static_cast<float>(randomModulus);
}

float Console::secondsSinceMidnight() {
    const TimeOfDay time = devices_.clock.timeOfDay();
    const double hundredths =
        ((static_cast<double>(time.hours) * 60 + time.minutes) * 60 + time.seconds) * 100 +
        time.hundredths;
    return static_cast<float>(hundredths / 100);
}

// ---- End and pauses -----------------------------------------------------------------------

void Console::endProgram() {
    // The screen as the game leaves it (the closing step clears it) is the last the player sees.
    presentIfChanged();
    devices_.speaker.silence();
    toneEndsAt_ = std::chrono::microseconds{0};
    cursorVisible_ = false;
}

void Console::pause(std::chrono::milliseconds duration) {
    presentIfChanged();
    devices_.clock.sleepFor(duration);
}

void Console::presentIfChanged() {
    const CursorState shown{cursorRow_, std::min(cursorColumn_, screenColumns), cursorVisible_};
    // A hidden cursor shows nowhere, so only a visible one's moves need a new frame.
    const bool cursorMoved = shown.visible != presentedCursor_.visible ||
                             (shown.visible && (shown.row != presentedCursor_.row ||
                                                shown.column != presentedCursor_.column));
    if (!screenChanged_ && !cursorMoved) {
        return;
    }
    devices_.display.present(screen_, shown);
    screenChanged_ = false;
    presentedCursor_ = shown;
    if (observer_ != nullptr) {
        observer_->framePresented(screen_, shown);
    }
}

} // namespace vorna
