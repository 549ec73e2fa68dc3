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
constexpr const char* tooSmallMessage = "Please make the terminal at least 80 x 24";

// A terminfo string capability, or empty when the terminal has none.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

std::vector<std::pair<int, ScanCode>> runTimeKeyCodes() {
    std::vector<std::pair<int, ScanCode>> codes;
    for (const auto& named : namedKeys()) {
        const std::string name(named.terminfoName);
        const std::string sequence = capability(name.c_str());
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
    const bool placesCursor = !capability("cup").empty();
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
    setTerminalResetSequence(capability("sgr0") + capability("cnorm") + capability("rmkx") +
                             capability("rmcup"));
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(escapeDelayFrom(std::getenv("ESCDELAY")));
    curs_set(0);
    cursorShown_ = false;
    utf8_ = localeIsUtf8();
    // acsc pairs each VT100 letter with the terminal's own character for it.
    const std::string acsc = capability("acsc");
    for (std::size_t i = 0; i < acsc.size(); i += 2) {
        acsLetters_ += acsc[i];
    }
    hasBlink_ = !capability("blink").empty();
    if (has_colors() && start_color() == OK) {
        depth_ = colourDepthFor(COLORS);
        // What lies around the 80x25 cells, and the too-small message, stays black.
        bkgdset(static_cast<chtype>(COLOR_PAIR(pairFor(7, 0))));
    }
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
        curs_set(1);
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
    if (COLS < screenColumns || LINES < screenRows - 1) {
        showTooSmall();
        return;
    }
    if (tooSmall_) {
        erase();
        tooSmall_ = false;
        shown_.reset();
    }
    // An 80x24 terminal shows rows 1 to 24; the game never draws on row 25.
    const int visibleRows = std::min(LINES, screenRows);
    bool blinking = false;
    for (int row = 0; row < visibleRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const Cell cell = latest_[row][column];
            const bool blinks = (cell.attribute & 0x80) != 0;
            blinking = blinking || blinks;
            const bool changed = !shown_ || (*shown_)[row][column] != cell;
            if (changed || (blinks && blinkChanged_)) {
                drawCell(row, column, cell);
            }
        }
    }
    shown_ = latest_;
    blinkChanged_ = false;
    if (blinking && !blinkingCells_) {
        nextBlinkToggle_ = std::chrono::steady_clock::now() + blinkHalfPeriod;
    }
    blinkingCells_ = blinking;
    placeCursor(visibleRows);
    wnoutrefresh(stdscr);
    doupdate();
    checkStillThere();
}

void Terminal::drawCell(int row, int column, Cell cell) {
    const TerminalStyle style = terminalStyle(cell.attribute, depth_);
    attr_t attributes = A_NORMAL;
    if (style.bold) {
        attributes |= A_BOLD;
    }
    if (style.reverse) {
        attributes |= A_REVERSE;
    }
    std::uint8_t character = cell.character;
    if (style.blink) {
        if (hasBlink_) {
            attributes |= A_BLINK;
        } else if (!blinkVisible_) {
            character = ' ';
        }
    }
    const short pair =
        depth_ == ColourDepth::monochrome ? short{0} : pairFor(style.foreground, style.background);
    if (utf8_) {
        const wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(character)), L'\0'};
        cchar_t wide{};
        setcchar(&wide, glyph, attributes, pair, nullptr);
        mvwadd_wch(stdscr, row, column, &wide);
        return;
    }
    const auto acs = cp437ToAcsLetter(character);
    const bool hasLetter = acs && acsLetters_.find(*acs) != std::string::npos;
    const chtype narrow =
        hasLetter ? NCURSES_ACS(*acs)
                  : static_cast<chtype>(static_cast<unsigned char>(cp437ToAscii(character)));
    mvwaddch(stdscr, row, column, narrow | attributes | static_cast<chtype>(COLOR_PAIR(pair)));
}

void Terminal::showTooSmall() {
    if (!tooSmall_) {
        erase();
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
            mvaddnstr(row, column, message.data() + at, std::min(length, COLS));
            column += length;
            at = end + 1;
        }
        tooSmall_ = true;
        shown_.reset();
    }
    curs_set(0);
    cursorShown_ = false;
    wnoutrefresh(stdscr);
    doupdate();
    checkStillThere();
}

void Terminal::placeCursor(int visibleRows) {
    const bool visible = cursor_.visible && cursor_.row <= visibleRows;
    if (visible) {
        wmove(stdscr, cursor_.row - 1, std::min(cursor_.column, screenColumns) - 1);
    }
    if (cursorShown_ != visible) {
        curs_set(visible ? 1 : 0);
        cursorShown_ = visible;
    }
}

short Terminal::pairFor(int foreground, int background) {
    const auto key = std::make_pair(foreground, background);
    if (const auto found = pairs_.find(key); found != pairs_.end()) {
        return found->second;
    }
    // Out of pairs the terminal's default colours are the best left.
    if (nextPair_ >= COLOR_PAIRS) {
        return 0;
    }
    const short pair = nextPair_++;
    init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
    pairs_[key] = pair;
    return pair;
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

int Terminal::readTimeoutMs(SteadyTime now, SteadyTime deadline) const {
    // The escape wait itself is curses' ESCDELAY: what follows an Esc is read at once.
    if (decoder_.holdsEscape() || now >= deadline) {
        return 0;
    }
    auto wait = deadline - now;
    if (emulatesBlink()) {
        wait = std::min<std::chrono::steady_clock::duration>(wait, nextBlinkToggle_ - now);
    }
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return static_cast<int>(std::clamp<long long>(waitMs, 0, longestWaitMs));
}

std::optional<KeyEvent> Terminal::nextKey(std::chrono::milliseconds timeout) {
    if (session_ == nullptr || lost_) {
        throw DeviceLost(goneMessage);
    }
    const SteadyTime deadline = std::chrono::steady_clock::now() + timeout;
    while (pending_.empty()) {
        const SteadyTime now = std::chrono::steady_clock::now();
        wtimeout(stdscr, readTimeoutMs(now, deadline));
        wint_t typed = 0;
        errno = 0;
        const int result = wget_wch(stdscr, &typed);
        const int readErrno = errno;
        if (result == ERR) {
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
            const SteadyTime after = std::chrono::steady_clock::now();
            toggleBlinkIfDue(after);
            if (after >= deadline) {
                return std::nullopt;
            }
            continue;
        }
        if (result == KEY_CODE_YES && typed == KEY_RESIZE) {
            clearok(stdscr, TRUE);
            shown_.reset();
            tooSmall_ = false;
            erase();
            draw();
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
