#include "platform/terminal/terminal.h"

#include "platform/cp437.h"
#include "platform/terminal/terminal_restore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>
#include <vector>

namespace vorna {

namespace {

constexpr int defaultEscapeDelayMs = 25;
constexpr int longestEscapeDelayMs = 10000;
constexpr const char* controllingTerminal = "/dev/tty";
constexpr const char* goneMessage = "the terminal has gone away";
constexpr auto blinkHalfPeriod = std::chrono::milliseconds(250);
constexpr int longestWaitMs = 60 * 60 * 1000;
// An unchanged stretch of a row this short or shorter is written again where that costs
// fewer bytes than moving past it.
constexpr int longestRewrittenGap = 4;
// What a cleared screen holds: blank cells of this attribute.
constexpr std::uint8_t plainAttribute = Cell{}.attribute;
constexpr const char* tooSmallMessage = "Please make the terminal at least 80 x 24";

std::vector<std::pair<int, ScanCode>> runTimeKeyCodes() {
    std::vector<std::pair<int, ScanCode>> codes;
    for (const auto& named : namedKeys()) {
        const std::string name(named.terminfoName);
        const std::string sequence = terminfoString(name.c_str());
        if (sequence.empty()) {
            continue;
        }
        if (const int code = key_defined(sequence.c_str()); code > 0) {
            codes.emplace_back(code, named.scanCode);
        }
    }
    return codes;
}

// After a read that gave no key: whether the terminal has gone for good (hung up, in error,
// or readable with nothing to read, the end of its input). Every later read would fail at once,
// so waiting on would spin.
bool terminalGone(int ttyFd, int readErrno) {
    if (readErrno == EIO || readErrno == EBADF || readErrno == ENXIO) {
        return true;
    }
    pollfd tty{ttyFd, POLLIN, 0};
    if (::poll(&tty, 1, 0) != 1) {
        return false;
    }
    if ((tty.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return true;
    }
    int waiting = 0;
    return (tty.revents & POLLIN) != 0 && ::ioctl(ttyFd, FIONREAD, &waiting) == 0 && waiting == 0;
}

// Why curses cannot draw the game on a terminal of this type, read from its description before
// curses starts; empty when it can.
std::string typeRefusal(const char* type, int ttyFd) {
    int error = 0;
    if (setupterm(type, ttyFd, &error) != OK) {
        return std::string("unknown terminal type TERM=") + type;
    }
    // Every screen of the game is drawn by placing the cursor.
    const bool placesCursor = !terminfoString("cup").empty();
    del_curterm(cur_term);
    return placesCursor ? std::string()
                        : std::string("the terminal TERM=") + type + " cannot place the cursor";
}

bool opensForPlay(const char* device) {
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// How each code page 437 byte is sent: its UTF-8 glyph; without UTF-8, the line-drawing
// character this terminal really has for it (acsc pairs each VT100 letter with the terminal's
// own character) or an ASCII stand-in.
std::array<TerminalGlyph, 256> glyphTable(bool utf8, bool hasLineDrawing) {
    const std::string acsc = terminfoString("acsc");
    std::array<TerminalGlyph, 256> glyphs;
    for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
        const auto character = static_cast<std::uint8_t>(byte);
        if (utf8) {
            glyphs[byte].bytes = cp437ToUtf8(character);
            continue;
        }
        glyphs[byte].bytes = std::string(1, cp437ToAscii(character));
        const auto letter = cp437ToAcsLetter(character);
        for (std::size_t at = 0; letter && hasLineDrawing && at + 1 < acsc.size(); at += 2) {
            if (acsc[at] == *letter) {
                glyphs[byte] = {std::string(1, acsc[at + 1]), true};
                break;
            }
        }
    }
    return glyphs;
}

} // namespace

std::optional<std::string> terminalToPlayOn() {
    if (opensForPlay(controllingTerminal)) {
        return controllingTerminal;
    }
    if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1) {
        const char* name = ::ttyname(STDIN_FILENO);
        if (name != nullptr && opensForPlay(name)) {
            return name;
        }
    }
    return std::nullopt;
}

int escapeDelayFrom(const char* escDelay) {
    if (escDelay == nullptr) {
        return defaultEscapeDelayMs;
    }
    const std::string_view text(escDelay);
    int delayMs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), delayMs);
    const bool whole = !text.empty() && text.front() != '-' && error == std::errc{} &&
                       end == text.data() + text.size();
    return whole && delayMs <= longestEscapeDelayMs ? delayMs : defaultEscapeDelayMs;
}

Terminal::Terminal() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        throw std::runtime_error("TERM is not set, so the terminal's type is unknown");
    }
    const std::optional<std::string> device = terminalToPlayOn();
    ttyFd_ = device ? ::open(device->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    tty_ = ttyFd_ < 0 ? nullptr : ::fdopen(ttyFd_, "r+");
    if (tty_ == nullptr) {
        if (ttyFd_ >= 0) {
            ::close(ttyFd_);
        }
        throw std::runtime_error("no terminal to play in");
    }
    if (const std::string refusal = typeRefusal(type, ttyFd_); !refusal.empty()) {
        std::fclose(std::exchange(tty_, nullptr));
        throw std::runtime_error(refusal);
    }
    armTerminalRestore(ttyFd_);
    session_ = newterm(type, tty_, tty_);
    if (session_ == nullptr) {
        close();
        throw std::runtime_error(std::string("cannot open the terminal TERM=") + type);
    }
    set_term(session_);
    setTerminalResetSequence(terminfoString("sgr0") + terminfoString("cnorm") +
                             terminfoString("rmkx") + terminfoString("rmcup"));
    setTerminalResumeSequence(terminfoString("smcup") + terminfoString("smkx"));
    raw();
    noecho();
    nonl();
    keys_ = newpad(1, 1);
    if (keys_ == nullptr) {
        close();
        throw std::runtime_error("cannot read keys from the terminal");
    }
    keypad(keys_, TRUE);
    nodelay(keys_, TRUE);
    set_escdelay(escapeDelayFrom(std::getenv("ESCDELAY")));
    hasBlink_ = !terminfoString("blink").empty();
    TerminalStrings strings = TerminalStrings::fromTerminfo();
    if (!strings.foreground.empty() && !strings.background.empty()) {
        depth_ = colourDepthFor(tigetnum("colors"));
    }
    for (int attribute = 0; attribute < 256; ++attribute) {
        styles_[attribute] = terminalStyle(static_cast<std::uint8_t>(attribute), depth_);
    }
    glyphs_ = glyphTable(localeIsUtf8(), !strings.lineDrawingOn.empty());
    writer_ = FrameWriter(std::move(strings));
    decoder_ = KeyDecoder(runTimeKeyCodes());
}

Terminal::~Terminal() {
    close();
}

void Terminal::close() {
    if (tty_ == nullptr) {
        return;
    }
    if (session_ != nullptr) {
        // A stop from now on leaves the terminal given back.
        setTerminalResumeSequence({});
        if (!lost_) {
            writeAll(writer_.takeReset());
        }
        if (keys_ != nullptr) {
            delwin(keys_);
            keys_ = nullptr;
        }
        endwin();
        delscreen(session_);
        session_ = nullptr;
    }
    restoreSavedTtyModes();
    disarmTerminalRestore();
    std::fclose(std::exchange(tty_, nullptr));
    ttyFd_ = -1;
}

void Terminal::ringBell() {
    if (session_ != nullptr) {
        beep();
    }
}

void Terminal::flashScreen() {
    if (session_ != nullptr) {
        flash();
    }
}

void Terminal::checkStillThere() {
    pollfd tty{ttyFd_, POLLOUT, 0};
    if (::poll(&tty, 1, 0) == 1 && (tty.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        lose();
    }
}

void Terminal::lose() {
    lost_ = true;
    throw DeviceLost(goneMessage);
}

void Terminal::present(const Screen& screen, const CursorState& cursor) {
    latest_ = screen;
    cursor_ = cursor;
    draw();
}

void Terminal::draw() {
    if (session_ == nullptr || lost_) {
        return;
    }
    takeSignals();
    writer_.setSize(LINES, COLS);
    if (COLS < screenColumns || LINES < screenRows - 1) {
        showTooSmall();
        return;
    }
    // An 80x24 terminal shows rows 1 to 24; the game never draws on row 25.
    const int visibleRows = std::min(LINES, screenRows);
    // A cleared screen is blank cells of the plain attribute where the terminal clears in the
    // background colour; otherwise every cell is drawn.
    bool wholeScreen = false;
    if (!shown_) {
        wholeScreen = !writer_.clear(styles_[plainAttribute], visibleRows, screenColumns);
        shown_.emplace();
    }
    tooSmall_ = false;
    bool blinking = false;
    for (int row = 0; row < visibleRows; ++row) {
        drawRow(row, wholeScreen);
        blinking = blinking || std::any_of(latest_[row].begin(), latest_[row].end(),
                                           [](Cell cell) { return (cell.attribute & 0x80) != 0; });
    }
    shown_ = latest_;
    blinkChanged_ = false;
    if (blinking && !blinkingCells_) {
        nextBlinkToggle_ = std::chrono::steady_clock::now() + blinkHalfPeriod;
    }
    blinkingCells_ = blinking;
    placeCursor(visibleRows);
    writeFrame();
}

void Terminal::takeSignals() {
    const TerminalSignals signals = takeTerminalSignals();
    if (signals.resized) {
        winsize size{};
        if (::ioctl(ttyFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
            resizeterm(size.ws_row, size.ws_col);
        }
    }
    // After a resize or a stop, nothing is known of what the terminal shows.
    if (signals.resized || signals.resumed) {
        writer_.forget();
        shown_.reset();
        tooSmall_ = false;
    }
}

void Terminal::drawRow(int row, bool wholeRow) {
    const auto& cells = latest_[row];
    const auto changed = [&](int column) {
        const Cell cell = cells[column];
        return wholeRow || (*shown_)[row][column] != cell ||
               (blinkChanged_ && (cell.attribute & 0x80) != 0);
    };
    int nextColumn = -1; // where the last cell drawn left the cursor
    for (int column = 0; column < screenColumns; ++column) {
        if (!changed(column)) {
            continue;
        }
        // Unchanged cells just before are written again where that is cheaper than the move.
        if (nextColumn >= 0 && column - nextColumn <= longestRewrittenGap) {
            std::size_t gapBytes = 0;
            bool sameStyle = true;
            for (int gap = nextColumn; gap < column && sameStyle; ++gap) {
                const TerminalGlyph& glyph = glyphOf(cells[gap]);
                sameStyle = writer_.inStyle(styles_[cells[gap].attribute], glyph.lineDrawing);
                gapBytes += glyph.bytes.size();
            }
            if (sameStyle && gapBytes < writer_.moveCost(row, column)) {
                for (int gap = nextColumn; gap < column; ++gap) {
                    writer_.put(row, gap, glyphOf(cells[gap]), styles_[cells[gap].attribute]);
                }
            }
        }
        writer_.put(row, column, glyphOf(cells[column]), styles_[cells[column].attribute]);
        nextColumn = column + 1;
    }
}

const TerminalGlyph& Terminal::glyphOf(Cell cell) const {
    const bool hidden = (cell.attribute & 0x80) != 0 && !hasBlink_ && !blinkVisible_;
    return hidden ? blank_ : glyphs_[cell.character];
}

void Terminal::showTooSmall() {
    if (!tooSmall_) {
        // What lies around the message stays black, as around the game.
        const TerminalStyle& plain = styles_[plainAttribute];
        writer_.clear(plain, 0, 0);
        // Word by word, so that even a narrow terminal shows the whole request.
        const std::string_view message = tooSmallMessage;
        int row = 0;
        int column = 0;
        for (std::size_t at = 0; at < message.size() && row < LINES;) {
            const std::size_t end = std::min(message.find(' ', at), message.size());
            const int length = static_cast<int>(end - at);
            if (column > 0 && column + 1 + length > COLS) {
                ++row;
                column = 0;
            } else if (column > 0) {
                ++column;
            }
            for (int letter = 0; letter < std::min(length, COLS); ++letter) {
                const auto character = static_cast<std::uint8_t>(message[at + letter]);
                writer_.put(row, column + letter, glyphs_[character], plain);
            }
            column += length;
            at = end + 1;
        }
        tooSmall_ = true;
        shown_.reset();
    }
    writer_.showCursor(std::nullopt);
    writeFrame();
}

void Terminal::placeCursor(int visibleRows) {
    if (cursor_.visible && cursor_.row <= visibleRows) {
        writer_.showCursor(std::pair(cursor_.row - 1, std::min(cursor_.column, screenColumns) - 1));
    } else {
        writer_.showCursor(std::nullopt);
    }
}

bool Terminal::writeAll(const std::string& bytes) const {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(ttyFd_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

void Terminal::writeFrame() {
    if (!writeAll(writer_.takeFrame())) {
        lose();
    }
    checkStillThere();
}

void Terminal::toggleBlinkIfDue(SteadyTime now) {
    if (!emulatesBlink() || now < nextBlinkToggle_) {
        return;
    }
    blinkVisible_ = !blinkVisible_;
    blinkChanged_ = true;
    nextBlinkToggle_ = now + blinkHalfPeriod;
    draw();
}

int Terminal::readTimeoutMs(SteadyTime now, std::optional<SteadyTime> deadline) const {
    if (deadline && now >= *deadline) {
        return 0;
    }
    std::optional<std::chrono::steady_clock::duration> wait;
    if (deadline) {
        wait = *deadline - now;
    }
    // The only timer of its own: the blink it shows, while it shows one.
    if (emulatesBlink() && (!wait || nextBlinkToggle_ - now < *wait)) {
        wait = nextBlinkToggle_ - now;
    }
    if (!wait) {
        return -1;
    }
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
    return static_cast<int>(std::clamp<long long>(waitMs, 0, longestWaitMs));
}

void Terminal::waitForInput(int timeoutMs) {
    std::array<pollfd, 2> waits{{{ttyFd_, POLLIN, 0}, {terminalSignalDescriptor(), POLLIN, 0}}};
    if (::poll(waits.data(), waits.size(), timeoutMs) > 0 && (waits[1].revents & POLLIN) != 0) {
        draw();
    }
}

std::optional<KeyEvent> Terminal::nextKey(std::chrono::milliseconds timeout) {
    if (session_ == nullptr || lost_) {
        throw DeviceLost(goneMessage);
    }
    const SteadyTime start = std::chrono::steady_clock::now();
    std::optional<SteadyTime> deadline;
    if (timeout <
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyTime::max() - start)) {
        deadline = start + timeout;
    }
    while (pending_.empty()) {
        // Curses may hold keys it has read already, so it is asked first, without waiting.
        wint_t typed = 0;
        errno = 0;
        const int result = wget_wch(keys_, &typed);
        const int readErrno = errno;
        if (result == ERR) {
            // The escape wait itself is curses' ESCDELAY: nothing more after an Esc that
            // curses has passed on is an Esc alone.
            if (const auto escape = decoder_.escapeTimedOut()) {
                // While the too-small notice shows, keys are dropped: the player cannot see
                // what they would do.
                if (!tooSmall_) {
                    pending_.push_back(*escape);
                }
                continue;
            }
            if (terminalGone(ttyFd_, readErrno)) {
                lose();
            }
            const SteadyTime now = std::chrono::steady_clock::now();
            toggleBlinkIfDue(now);
            if (deadline && now >= *deadline) {
                return std::nullopt;
            }
            waitForInput(readTimeoutMs(now, deadline));
            continue;
        }
        const RawKey raw{result == KEY_CODE_YES ? RawKey::Kind::keyCode : RawKey::Kind::character,
                         static_cast<int>(typed)};
        for (const KeyEvent& event : decoder_.feed(raw)) {
            if (!tooSmall_) {
                pending_.push_back(event);
            }
        }
    }
    const KeyEvent event = pending_.front();
    pending_.pop_front();
    return event;
}

} // namespace vorna
