#include "platform/terminal/terminal_session.h"

#include "console/devices.h"
#include "console/quoted_name.h"
#include "platform/terminal/frame_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

namespace vorna {

namespace {

constexpr const char* controllingTerminal = "/dev/tty";
constexpr const char* goneMessage = "the terminal has gone away";
constexpr const char* noTerminal = "no terminal to play in";
constexpr const char* noDescriptor =
    "no file descriptor left to drive the terminal (too many open files)";

bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// Whether standard input and output are one terminal, which the game may play on through them.
bool standardStreamsAreOneTerminal() {
    struct stat input {};
    struct stat output {};
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1 &&
           ::fstat(STDIN_FILENO, &input) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           input.st_rdev == output.st_rdev;
}

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Raw mode, as full-screen programs read keys: every byte as it comes, no echo, no signals
// from the keyboard, Enter as carriage return. Output stays as it was.
termios playingModes(termios modes) {
    modes.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// The terminal's descriptors: the controlling terminal opened anew, closed with the object;
// without one, standard input and output themselves where they are one terminal, as they were
// given (another user's terminal, under su, may not be opened by its name).
class Descriptors {
public:
    Descriptors() {
        owned_ = ::open(controllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (owned_ >= 0) {
            input_ = owned_;
            output_ = owned_;
            return;
        }
        const bool shortage = outOfDescriptors(errno);
        if (!standardStreamsAreOneTerminal()) {
            throw std::runtime_error(shortage ? noDescriptor : noTerminal);
        }
        input_ = STDIN_FILENO;
        output_ = STDOUT_FILENO;
    }
    ~Descriptors() {
        if (owned_ >= 0) {
            ::close(owned_);
        }
    }
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;

    int input() const { return input_; }
    int output() const { return output_; }
    // Whether the terminal is the controlling terminal, whose shell can stop and continue
    // the game.
    bool controlling() const { return owned_ >= 0; }

private:
    int owned_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// The terminal's modes as they are, which raw mode and the restore start from.
termios modesOf(int fd) {
    termios modes{};
    if (::tcgetattr(fd, &modes) != 0) {
        throw std::runtime_error(noTerminal);
    }
    return modes;
}

// The terminfo description of `type` set up for the terminal on `fd`, let go with the object.
// Lines play without one where TERM is unset or the database does not know it.
class Description {
public:
    Description(const std::string& type, int fd, TerminalUse use) {
        if (type.empty()) {
            return;
        }
        // The description's file needs a descriptor of its own while it is read.
        const int spare = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (spare < 0) {
            throw std::runtime_error(outOfDescriptors(errno) ? noDescriptor : goneMessage);
        }
        ::close(spare);
        int error = 0;
        if (setupterm(type.c_str(), fd, &error) != OK) {
            if (use == TerminalUse::plainLines) {
                return;
            }
            throw std::runtime_error("unknown terminal type TERM=" + quotedName(type));
        }
        held_.reset(cur_term);
        placesCursor_ = !terminfoString("cup").empty();
        // Every screen of the game is drawn by placing the cursor.
        if (!placesCursor_ && use == TerminalUse::screen) {
            throw std::runtime_error("the terminal TERM=" + quotedName(type) +
                                     " cannot place the cursor");
        }
    }

    bool placesCursor() const { return placesCursor_; }

private:
    bool placesCursor_ = false;
    struct LetGo {
        void operator()(TERMINAL* terminal) const { del_curterm(terminal); }
    };
    std::unique_ptr<TERMINAL, LetGo> held_;
};

// The handlers that give the terminal on `fd` back on a signal, put back with the object.
class SignalWatch {
public:
    explicit SignalWatch(int fd) {
        if (!armTerminalRestore(fd)) {
            throw std::runtime_error(
                outOfDescriptors(errno) ? noDescriptor : "cannot watch the terminal's signals");
        }
    }
    ~SignalWatch() { disarmTerminalRestore(); }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;
};

// Raw mode on `fd`; the modes saved by the signal watch (the latest the player had) come back
// with the object.
class RawMode {
public:
    RawMode(int fd, const termios& modes) {
        const termios playing = playingModes(modes);
        ::tcsetattr(fd, TCSADRAIN, &playing);
    }
    ~RawMode() { restoreSavedTtyModes(); }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;
};

} // namespace

bool hasTerminalToPlayOn() {
    const int fd = ::open(controllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // With no descriptor left it cannot be told; trying to play names the shortage.
    return outOfDescriptors(errno) || standardStreamsAreOneTerminal();
}

// Made in this order, and let go in the reverse: a part that cannot be made throws, and those
// made before it go with it.
struct TerminalSession::Held {
    Held(const std::string& type, TerminalUse use)
        : modes(modesOf(descriptors.input())), description(type, descriptors.output(), use),
          signals(descriptors.output()), raw(descriptors.input(), modes) {}

    Descriptors descriptors;
    termios modes;
    Description description;
    SignalWatch signals;
    RawMode raw;
};

TerminalSession::TerminalSession(TerminalUse use) {
    const char* type = std::getenv("TERM");
    if ((type == nullptr || *type == '\0') && use == TerminalUse::screen) {
        throw std::runtime_error("TERM is not set, so the terminal's type is unknown");
    }
    type_ = type != nullptr ? type : "";
    utf8_ = localeIsUtf8();
    held_ = std::make_unique<Held>(type_, use);
    placesCursor_ = held_->description.placesCursor();
    // The restore's stand-in of the usual resets, until the parts take the terminal, would
    // show as text where nothing places the cursor.
    if (!placesCursor_) {
        setTerminalResetSequence(resets_);
    }
    // Without a controlling terminal no shell can bring a stopped game back.
    if (held_->descriptors.controlling() && held_->modes.c_cc[VSUSP] != _POSIX_VDISABLE) {
        suspendCharacter_ = static_cast<char>(held_->modes.c_cc[VSUSP]);
    }
}

TerminalSession::~TerminalSession() {
    close();
}

void TerminalSession::take(std::string_view start, std::string_view reset) {
    starts_.append(start);
    resets_.insert(0, reset);
    setTerminalResetSequence(resets_);
    setTerminalResumeSequence(starts_);
    write(start);
}

void TerminalSession::close() {
    if (held_ == nullptr) {
        return;
    }
    // A stop from now on leaves the terminal given back.
    setTerminalResumeSequence({});
    write(resets_);
    held_.reset();
}

void TerminalSession::lose() {
    lost_ = true;
    throw DeviceLost(goneMessage);
}

bool TerminalSession::write(std::string_view bytes) {
    if (!usable()) {
        return false;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written =
            ::write(held_->descriptors.output(), bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            lost_ = true;
            return false;
        }
    }
    return true;
}

std::size_t TerminalSession::read(std::span<char> into) {
    if (!usable()) {
        throw DeviceLost(goneMessage);
    }
    const ssize_t count = ::read(held_->descriptors.input(), into.data(), into.size());
    if (count > 0) {
        return static_cast<std::size_t>(count);
    }
    // Readable with nothing to read is the end of its input; every later read would fail at
    // once, so waiting on would spin.
    if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        lose();
    }
    return 0;
}

int TerminalSession::input() const {
    return held_ != nullptr ? held_->descriptors.input() : -1;
}

std::pair<int, int> TerminalSession::size() const {
    const auto side = [](int length) { return std::clamp(length, 1, largestTerminalSide); };
    winsize size{};
    if (held_ != nullptr && ::ioctl(held_->descriptors.output(), TIOCGWINSZ, &size) == 0 &&
        size.ws_row > 0 && size.ws_col > 0) {
        return {side(size.ws_row), side(size.ws_col)};
    }
    return {side(tigetnum("lines")), side(tigetnum("cols"))};
}

bool TerminalSession::signalsWaiting() const {
    return terminalSignalsWaiting();
}

TerminalSignals TerminalSession::takeSignals() {
    return takeTerminalSignals();
}

int TerminalSession::signalDescriptor() const {
    return terminalSignalDescriptor();
}

} // namespace vorna
