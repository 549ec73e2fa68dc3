/*
 * Runs the game on a character terminal: puts the tty into raw mode, draws the game's screen
 * through the frame writer and turns the bytes read into key events. Construction picks a device,
 * loads its description, arms the restore and only then changes the modes; close undoes this.
 * present keeps the screen and cursor for draw, which runs again after a resize, a stop or a blink
 * toggle. nextKey drives the waiting: it ends due timers, polls the tty and the signal descriptor,
 * and hands out keys queued in pending_. Once lost_ is set, no more output is written and nextKey
 * throws DeviceLost.
 */
#include "platform/terminal/terminal.h"

#include "platform/cp437.h"
#include "platform/signal_cleanup.h"
#include "platform/terminal/terminal_restore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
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
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorna {

namespace {

constexpr int defaultEscapeDelayMs = 25;
constexpr int longestEscapeDelayMs = 10000;
constexpr const char* controllingTerminal = "/dev/tty";
constexpr const char* goneMessage = "the terminal has gone away";
constexpr const char* noTerminal = "no terminal to play in";
constexpr const char* noDescriptor =
    "no file descriptor left to drive the terminal (too many open files)";
constexpr auto blinkHalfPeriod = std::chrono::milliseconds(250);
// Caps one poll, so that the wait always fits poll's int; nextKey loops, so a longer wait is made
// of several polls.
constexpr int longestWaitMs = 60 * 60 * 1000;
// What a cleared screen holds: blank cells of this attribute.
constexpr std::uint8_t plainAttribute = Cell{}.attribute;
constexpr Cell plainBlank{' ', plainAttribute};
constexpr std::string_view tooSmallMessage =
    "Please make the terminal at least 80 x 24, or press Ctrl+C to quit";
// Enough for every key a player can type between two waits.
constexpr std::size_t readSize = 4096;

// EMFILE is the process's own limit, ENFILE the whole system's; either way the device itself may
// be fine.
bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

bool opensForPlay(const char* device) {
    // O_NOCTTY keeps the probe from making the device the controlling terminal of a process that
    // has none.
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // With no descriptor left it cannot be told; opening it to play names the shortage.
        return outOfDescriptors(errno);
    }
    ::close(fd);
    return true;
}

// Answers for the locale in force, so setlocale must have run before; the C locale a program
// starts in does not report UTF-8.
bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Why the game cannot be drawn on a terminal of this type; empty when it can. The description
// stays set up when it can.
std::string setUpDescription(const char* type, int ttyFd) {
    // The description's file needs a descriptor of its own while it is read.
    const int spare = ::fcntl(ttyFd, F_DUPFD_CLOEXEC, 0);
    // Tried beforehand because setupterm's failure would otherwise be reported as an unknown
    // terminal type, even when descriptors had merely run out.
    if (spare < 0) {
        return outOfDescriptors(errno) ? noDescriptor : goneMessage;
    }
    ::close(spare);
    int error = 0;
    if (setupterm(type, ttyFd, &error) != OK) {
        return std::string("unknown terminal type TERM=") + type;
    }
    // Every screen of the game is drawn by placing the cursor.
    if (terminfoString("cup").empty()) {
        // setupterm has succeeded by now, so a refusal has to free the description itself; the
        // constructor frees it only for failures after this function.
        del_curterm(cur_term);
        return std::string("the terminal TERM=") + type + " cannot place the cursor";
    }
    return {};
}

// Raw mode, as full-screen programs read keys: every byte as it comes, no echo, no signals
// from the keyboard, Enter as carriage return. Output stays as it was.
termios playingModes(termios modes) {
    modes.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // Without ISIG, Ctrl+C and the suspend key arrive as plain bytes, which is why takeKeys has to
    // act on them itself.
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    // A read blocks until at least one byte is there and then returns what has come. With VMIN at
    // 0 an idle read could return 0, which readKeys takes for the end of input.
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// Whether a row holds anything for the player to read: any character but blanks.
bool holdsText(const std::array<Cell, screenColumns>& row) {
    return std::any_of(row.begin(), row.end(), [](Cell cell) {
        // Bytes 0 and 255 look like spaces in code page 437, so a row of them counts as empty too.
        return cell.character != ' ' && cell.character != 0 && cell.character != 255;
    });
}

} // namespace

// Gives a path and not a descriptor: the probe is closed again and the constructor opens the
// device anew. The controlling terminal comes first, so play works with input or output
// redirected; the fallback asks that both be terminals.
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

// Takes whole decimal numbers from 0 to the longest delay and falls back to the default for the
// rest: "50" gives 50, while "50ms", "-5", "20000" and an empty text give 25.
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

TerminalLook terminalLook(bool utf8, ColourDepth depth, std::string_view acsc,
                          bool hasLineDrawing) {
    TerminalLook look;
    for (std::size_t byte = 0; byte < look.glyphs.size(); ++byte) {
        const auto character = static_cast<std::uint8_t>(byte);
        look.styles[byte] = terminalStyle(character, depth);
        TerminalGlyph& glyph = look.glyphs[byte];
        if (utf8) {
            glyph.bytes = cp437ToUtf8(character);
            continue;
        }
        glyph.bytes = std::string(1, cp437ToAscii(character));
        const auto letter = cp437ToAcsLetter(character);
        // acsc is a list of pairs, the standard letter and then the byte this terminal wants for
        // it. In "qaxb" the letter x is found at 2 and sent as b. The bound on at + 1 skips an odd
        // letter left at the end.
        for (std::size_t at = 0; letter && hasLineDrawing && at + 1 < acsc.size(); at += 2) {
            if (acsc[at] == *letter) {
                glyph = {std::string(1, acsc[at + 1]), true};
                break;
            }
        }
    }
    return look;
}

Terminal::Terminal() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        throw std::runtime_error("TERM is not set, so the terminal's type is unknown");
    }
    const std::optional<std::string> device = terminalToPlayOn();
    ttyFd_ = device ? ::open(device->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    termios modes{};
    if (ttyFd_ < 0 || ::tcgetattr(ttyFd_, &modes) != 0) {
        // errno tells of the failed open only if one was tried, and has to be read before the
        // close below can change it.
        const bool shortage = ttyFd_ < 0 && device && outOfDescriptors(errno);
        if (ttyFd_ >= 0) {
            ::close(std::exchange(ttyFd_, -1));
        }
        throw std::runtime_error(shortage ? noDescriptor : noTerminal);
    }
    if (const std::string refusal = setUpDescription(type, ttyFd_); !refusal.empty()) {
        ::close(std::exchange(ttyFd_, -1));
        throw std::runtime_error(refusal);
    }
    // Armed before the modes change, so that the way back is in place by the time the terminal is
    // in raw mode.
    if (!armTerminalRestore(ttyFd_)) {
        // Read first, since disarming may overwrite errno.
        const bool shortage = outOfDescriptors(errno);
        disarmTerminalRestore();
        del_curterm(cur_term);
        ::close(std::exchange(ttyFd_, -1));
        throw std::runtime_error(shortage ? noDescriptor : "cannot watch the terminal's signals");
    }
    // _POSIX_VDISABLE marks a terminal without a suspend key; suspendCharacter_ then stays unset
    // and takeKeys passes every byte on as a key.
    if (modes.c_cc[VSUSP] != _POSIX_VDISABLE) {
        suspendCharacter_ = static_cast<char>(modes.c_cc[VSUSP]);
    }
    const termios playing = playingModes(modes);
    ::tcsetattr(ttyFd_, TCSADRAIN, &playing);

    escapeDelayMs_ = escapeDelayFrom(std::getenv("ESCDELAY"));
    hasBlink_ = !terminfoString("blink").empty();
    TerminalStrings strings = TerminalStrings::fromTerminfo();
    // Colours are used only if both halves can be set; otherwise depth_ keeps its initial value.
    if (!strings.foreground.empty() && !strings.background.empty()) {
        depth_ = colourDepthFor(tigetnum("colors"));
    }
    const bool utf8 = localeIsUtf8();
    TerminalLook look =
        terminalLook(utf8, depth_, terminfoString("acsc"), !strings.lineDrawingOn.empty());
    writer_ = FrameWriter(std::move(strings), std::move(look));
    decoder_ = KeyDecoder(terminalKeyStrings(terminfoString), utf8);
    // Both sequences come from the writer, so they can be handed over only once it has been built
    // from the terminal's strings.
    setTerminalResetSequence(writer_.resetSequence());
    setTerminalResumeSequence(writer_.startSequence());
    takeSize();
    // Only adds to the writer's frame; the bytes leave with the first output that follows.
    writer_.start();
}

Terminal::~Terminal() {
    close();
}

void Terminal::close() {
    // The descriptor is -1 after a close, so an explicit call followed by the destructor does the
    // work once.
    if (ttyFd_ < 0) {
        return;
    }
    // A stop from now on leaves the terminal given back.
    setTerminalResumeSequence({});
    if (!lost_) {
        // What the program writes afterwards belongs where the game's cursor stands.
        writeAll(writer_.takeReset(closingPlace()));
    }
    // Done even when the terminal was lost, and before disarming, so the restore stays armed until
    // the old modes are back.
    restoreSavedTtyModes();
    disarmTerminalRestore();
    del_curterm(cur_term);
    ::close(std::exchange(ttyFd_, -1));
}

void Terminal::takeSize() {
    winsize size{};
    if (::ioctl(ttyFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        writer_.setSize(size.ws_row, size.ws_col);
    } else {
        // tigetnum gives a negative number for a missing capability; at least 1 keeps the size
        // positive.
        writer_.setSize(std::max(tigetnum("lines"), 1), std::max(tigetnum("cols"), 1));
    }
}

void Terminal::ringBell() {
    if (ttyFd_ >= 0 && !lost_) {
        writer_.ringBell();
        // A failed write is only noted here, without a throw; the next nextKey reports it.
        lost_ = !writeAll(writer_.takeFrame());
    }
}

void Terminal::flashScreen() {
    if (ttyFd_ < 0 || lost_) {
        return;
    }
    // The pauses block the calling thread, so no keys are read until the flash is over.
    for (const TimedBytes& step : writer_.takeFlash()) {
        if (!writeAll(step.bytes)) {
            lost_ = true;
            return;
        }
        std::this_thread::sleep_for(step.pauseAfter);
    }
}

void Terminal::lose() {
    // Set before the throw, so that close, run later by the destructor, does not write to the dead
    // terminal.
    lost_ = true;
    throw DeviceLost(goneMessage);
}

void Terminal::present(const Screen& screen, const CursorState& cursor) {
    latest_ = screen;
    cursor_ = cursor;
    draw();
}

void Terminal::draw() {
    if (ttyFd_ < 0 || lost_) {
        return;
    }
    // A resize or a stop that came while the game was busy counts before anything is drawn.
    if (terminalSignalsWaiting()) {
        takeSignals();
    }
    // One row less than the game's screen is still accepted, and drawGame chooses which row to
    // leave out. The width has no such leeway: drawGame copies a full game row into a line as wide
    // as the terminal.
    if (writer_.width() < screenColumns || writer_.height() < screenRows - 1) {
        showTooSmall();
    } else {
        drawGame();
    }
    writeFrame();
}

void Terminal::drawGame() {
    // Clears only when the game was not on show already; otherwise the writer's knowledge of the
    // cells keeps the frame down to what changed.
    if (tooSmall_ || !drawn_) {
        writer_.clear(plainAttribute);
        tooSmall_ = false;
        drawn_ = true;
    }
    const int rows = writer_.height();
    // A terminal one row short normally loses the bottom row. If that row holds text, the top row
    // goes instead: firstGameRow_ becomes 1 and terminal row 0 shows game row 1. cursorPlace and
    // closingPlace subtract the same offset, so this must be set before they are asked.
    firstGameRow_ = rows < screenRows && holdsText(latest_[screenRows - 1]) ? screenRows - rows : 0;
    const int visibleRows = std::min(rows, screenRows);
    const bool hideBlinking = !hasBlink_ && !blinkVisible_;
    bool blinking = false;
    std::vector<Cell> line(static_cast<std::size_t>(writer_.width()), plainBlank);
    // Goes over all the terminal's rows, so that those below the game, like the columns right of
    // it, are kept blank.
    for (int row = 0; row < rows; ++row) {
        std::fill(line.begin(), line.end(), plainBlank);
        if (row < visibleRows) {
            const auto& cells = latest_[static_cast<std::size_t>(row + firstGameRow_)];
            for (std::size_t column = 0; column < cells.size(); ++column) {
                Cell cell = cells[column];
                if ((cell.attribute & 0x80) != 0) {
                    blinking = true;
                    // A blink emulated shows the cell blank half the time.
                    if (hideBlinking) {
                        cell.character = ' ';
                    }
                }
                line[column] = cell;
            }
        }
        writer_.writeRow(row, line);
    }
    // When blinking cells first appear, the half period starts now; a toggle time left from
    // earlier blinking would already be past.
    if (blinking && !blinkingCells_) {
        nextBlinkToggle_ = std::chrono::steady_clock::now() + blinkHalfPeriod;
    }
    blinkingCells_ = blinking;
    writer_.showCursor(cursorPlace());
}

std::optional<std::pair<int, int>> Terminal::cursorPlace() const {
    // The game counts from 1, the terminal from 0: row 5 with firstGameRow_ at 1 becomes 3. Row 1
    // would become -1, a row not on show, so the cursor is hidden.
    const int row = cursor_.row - 1 - firstGameRow_;
    if (!cursor_.visible || row < 0 || row >= std::min(writer_.height(), screenRows)) {
        return std::nullopt;
    }
    return std::pair(row, std::clamp(cursor_.column, 1, screenColumns) - 1);
}

std::optional<std::pair<int, int>> Terminal::closingPlace() const {
    if (!drawn_ || tooSmall_) {
        return std::nullopt;
    }
    // Unlike cursorPlace, this clamps instead of hiding, and allows height() itself, the row just
    // below the last, which takeReset reaches by scrolling. With 24 rows and no offset, game row
    // 25 gives 24.
    const int row = std::clamp(cursor_.row - 1 - firstGameRow_, 0, writer_.height());
    return std::pair(row, std::clamp(cursor_.column, 1, screenColumns) - 1);
}

void Terminal::showTooSmall() {
    if (!tooSmall_) {
        // What lies around the message stays black, as around the game.
        writer_.clear(plainAttribute);
        tooSmall_ = true;
        // Makes drawGame clear the notice away once the terminal is large enough.
        drawn_ = false;
        blinkingCells_ = false;
    }
    const int rows = writer_.height();
    const int width = writer_.width();
    std::vector<std::vector<Cell>> message(
        static_cast<std::size_t>(rows),
        std::vector<Cell>(static_cast<std::size_t>(width), plainBlank));
    // Word by word, so that even a narrow terminal shows the whole request.
    int row = 0;
    int column = 0;
    for (std::size_t at = 0; at < tooSmallMessage.size() && row < rows;) {
        // The last word has no space after it: find gives npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(tooSmallMessage.find(' ', at), tooSmallMessage.size());
        const int length = static_cast<int>(end - at);
        // The 1 is the space before the word. At width 20, "Please make the" ends at column 15 and
        // "terminal" would need 15 + 1 + 8 = 24, so it starts the next row.
        if (column > 0 && column + 1 + length > width) {
            ++row;
            column = 0;
        } else if (column > 0) {
            ++column;
        }
        // A word wider than the terminal is cut at the edge, which keeps column + letter inside
        // the row: such a word always starts at column 0.
        for (int letter = 0; letter < std::min(length, width) && row < rows; ++letter) {
            const auto character = static_cast<std::uint8_t>(tooSmallMessage[at + letter]);
            message[static_cast<std::size_t>(row)][static_cast<std::size_t>(column + letter)] =
                Cell{character, plainAttribute};
        }
        column += length;
        at = end + 1;
    }
    for (row = 0; row < rows; ++row) {
        writer_.writeRow(row, message[static_cast<std::size_t>(row)]);
    }
    writer_.showCursor(std::nullopt);
}

// Changes only what is believed of the terminal and draws nothing, so callers follow it with a
// draw.
void Terminal::takeSignals() {
    const TerminalSignals signals = takeTerminalSignals();
    if (signals.resized) {
        takeSize();
    }
    // After a resize or a stop, nothing is known of what the terminal shows.
    if (signals.resized || signals.resumed) {
        writer_.forget();
        drawn_ = false;
        tooSmall_ = false;
    }
}

// write may take only part of the bytes, so the rest is sent from where it stopped. An interrupted
// call is repeated; any other failure returns false, possibly with some bytes already out.
bool Terminal::writeAll(std::string_view bytes) const {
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
}

void Terminal::readKeys() {
    std::array<char, readSize> bytes{};
    const ssize_t count = ::read(ttyFd_, bytes.data(), bytes.size());
    if (count > 0) {
        const std::vector<KeyEvent> keys =
            decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)));
        // Each read that leaves an Esc waiting starts the delay afresh, so a sequence arriving in
        // pieces is given the full time after each piece.
        if (decoder_.holdsEscape()) {
            escapeWaitEnds_ =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(escapeDelayMs_);
        } else {
            escapeWaitEnds_.reset();
        }
        takeKeys(keys);
        return;
    }
    // Readable with nothing to read is the end of its input; every later read would fail at
    // once, so waiting on would spin.
    if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        lose();
    }
}

void Terminal::takeKeys(const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& key : keys) {
        if (suspendCharacter_ &&
            key == KeyEvent::character(static_cast<std::uint8_t>(*suspendCharacter_))) {
            // Back from the stop, the screen is drawn anew.
            stopAsFromKeyboard();
            draw();
        } else if (!tooSmall_) {
            pending_.push_back(key);
        } else if (key == KeyEvent::control(ControlCode::ctrlC)) {
            // The one way on from the notice besides a larger terminal.
            endAsSignalled(SIGINT);
        }
        // Other keys while the notice shows are dropped: the player cannot see what they
        // would do.
    }
}

void Terminal::endEscapeWaitIfDue(SteadyTime now) {
    if (escapeWaitEnds_ && now >= *escapeWaitEnds_) {
        // Cleared first, as takeKeys may redraw and throw. The timed-out decoder uses up all its
        // waiting bytes, so no new wait is needed.
        escapeWaitEnds_.reset();
        takeKeys(decoder_.escapeTimedOut());
    }
}

void Terminal::toggleBlinkIfDue(SteadyTime now) {
    if (!emulatesBlink() || now < nextBlinkToggle_) {
        return;
    }
    blinkVisible_ = !blinkVisible_;
    // Counted from now and not from the missed time, so a long gap between calls causes one toggle
    // and no burst of them.
    nextBlinkToggle_ = now + blinkHalfPeriod;
    draw();
}

// Finds the nearest of the deadline, the end of the Esc wait and the blink toggle; -1, poll's wait
// without end, if there is none.
int Terminal::waitTimeoutMs(SteadyTime now, std::optional<SteadyTime> deadline) const {
    std::optional<SteadyTime> until = deadline;
    const auto sooner = [&](SteadyTime time) {
        if (!until || time < *until) {
            until = time;
        }
    };
    if (escapeWaitEnds_) {
        sooner(*escapeWaitEnds_);
    }
    // The only timer of its own: the blink it shows, while it shows one.
    if (emulatesBlink()) {
        sooner(nextBlinkToggle_);
    }
    if (!until) {
        return -1;
    }
    // Rounded up: with 0.4 ms left, rounding down would give 0 and nextKey would spin until the
    // time came. A time already past is negative and becomes 0.
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<int>(std::clamp<long long>(waitMs, 0, longestWaitMs));
}

void Terminal::waitForInput(int timeoutMs) {
    std::array<pollfd, 2> waits{{{ttyFd_, POLLIN, 0}, {terminalSignalDescriptor(), POLLIN, 0}}};
    // A timeout and an interrupted poll are treated alike: nextKey looks at the clock and waits
    // again if need be.
    if (::poll(waits.data(), waits.size(), timeoutMs) <= 0) {
        return;
    }
    // Signals go first, so that keys from the same poll are judged by the terminal's new size,
    // which decides whether they count or are dropped.
    if ((waits[1].revents & POLLIN) != 0) {
        takeSignals();
        draw();
    }
    // Input is tested before the hang-up, so bytes that came before the line went are still read.
    if ((waits[0].revents & POLLIN) != 0) {
        readKeys();
    } else if ((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        lose();
    }
}

std::optional<KeyEvent> Terminal::nextKey(std::chrono::milliseconds timeout) {
    if (ttyFd_ < 0 || lost_) {
        throw DeviceLost(goneMessage);
    }
    const SteadyTime start = std::chrono::steady_clock::now();
    std::optional<SteadyTime> deadline;
    // A timeout too large to add to the clock, such as milliseconds::max(), would overflow; it
    // leaves no deadline and waits until a key comes.
    if (timeout <
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyTime::max() - start)) {
        deadline = start + timeout;
    }
    while (pending_.empty()) {
        const SteadyTime now = std::chrono::steady_clock::now();
        // Run before the deadline is tested, so an Esc whose wait ends at the deadline is still
        // returned as a key.
        endEscapeWaitIfDue(now);
        toggleBlinkIfDue(now);
        if (!pending_.empty()) {
            break;
        }
        if (deadline && now >= *deadline) {
            return std::nullopt;
        }
        waitForInput(waitTimeoutMs(now, deadline));
    }
    const KeyEvent event = pending_.front();
    pending_.pop_front();
    return event;
}

void Terminal::dropTypedAhead() {
    if (ttyFd_ < 0 || lost_) {
        return;
    }
    pollfd tty{ttyFd_, POLLIN, 0};
    while (::poll(&tty, 1, 0) == 1 && (tty.revents & POLLIN) != 0) {
        // Read through the usual path, so a suspend key among the dropped input still stops the
        // game, and Ctrl+C still ends it while the notice shows.
        readKeys();
    }
    // Called to empty the decoder; the keys it returns are dropped. Otherwise a waiting Esc would
    // join the next key typed.
    decoder_.escapeTimedOut();
    escapeWaitEnds_.reset();
    pending_.clear();
}

} // namespace vorna
