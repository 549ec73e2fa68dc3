#include "platform/terminal/terminal_keyboard.h"

#include "platform/signal_cleanup.h"
#include "platform/terminal/frame_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

namespace {

// Long enough for the rest of a key that a slow link splits from its Esc (by up to 150 ms
// over a busy connection); an Esc alone costs the game no more than that wait.
constexpr int defaultEscapeDelayMs = 200;
constexpr int longestEscapeDelayMs = 10000;
constexpr int longestWaitMs = 60 * 60 * 1000;
// Enough for every key a player can type between two waits.
constexpr std::size_t readSize = 4096;
// A terminal sends a paste all at once. One whose closing bracket never comes (lost by a
// terminal or a link) ends once the link has been quiet this long, or at the latest this long
// after it began, so that the player's keys count again.
constexpr std::chrono::milliseconds pasteQuietEnd{1000};
constexpr std::chrono::milliseconds longestPaste{5000};

// Mouse reporting in every form a terminal offers (press, drag, motion; UTF-8, SGR and urxvt
// coordinates), turned off: another program may have left it on, and its reports are no keys.
constexpr std::string_view mouseReportsOff = "\033[?1000;1002;1003;1005;1006;1015l";
// Pasted text comes between brackets, so that it can be told from typing and dropped.
constexpr std::string_view bracketedPasteOn = "\033[?2004h";
constexpr std::string_view bracketedPasteOff = "\033[?2004l";

} // namespace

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

TerminalKeyboard::TerminalKeyboard(TerminalSession& session, TerminalDisplay& display)
    : session_(session), display_(display),
      escapeDelayMs_(escapeDelayFrom(std::getenv("ESCDELAY"))),
      decoder_(terminalKeyStrings(terminfoString), session.utf8()) {
    // The keypad sends what the description lists for its keys. The modes of the xterm kind
    // go only to a terminal that places the cursor: one of plain lines would show them as
    // text, in the lines a screen reader reads.
    const bool xtermModes = session_.placesCursor();
    session_.take(terminfoString("smkx") +
                      (xtermModes ? std::string(mouseReportsOff) + std::string(bracketedPasteOn)
                                  : std::string()),
                  (xtermModes ? std::string(bracketedPasteOff) : std::string()) +
                      terminfoString("rmkx"));
}

void TerminalKeyboard::readKeys() {
    std::array<char, readSize> bytes{};
    const std::size_t count = session_.read(bytes);
    if (count == 0) {
        return;
    }
    // The keypad types digits where the game asks for a number, and moves elsewhere.
    decoder_.setKeypad(display_.readsLine() ? Keypad::asNumLockOn : Keypad::asNumLockOff);
    const std::vector<KeyEvent> keys = decoder_.feed(std::string_view(bytes.data(), count));
    const SteadyTime now = std::chrono::steady_clock::now();
    if (decoder_.holdsEscape()) {
        escapeWaitEnds_ = now + std::chrono::milliseconds(escapeDelayMs_);
    } else {
        escapeWaitEnds_.reset();
    }
    if (decoder_.holdsPaste()) {
        pasteBegan_ = pasteBegan_.value_or(now);
        pasteEnds_ = std::min(now + pasteQuietEnd, *pasteBegan_ + longestPaste);
    } else {
        pasteBegan_.reset();
        pasteEnds_.reset();
    }
    takeKeys(keys);
}

void TerminalKeyboard::takeKeys(const std::vector<KeyEvent>& keys) {
    const std::optional<char> suspend = session_.suspendCharacter();
    for (const KeyEvent& key : keys) {
        if (suspend && key == KeyEvent::character(static_cast<std::uint8_t>(*suspend))) {
            // Back from the stop, the screen is drawn anew.
            stopAsFromKeyboard();
            display_.terminalChanged(session_.takeSignals());
        } else if (display_.showsGame()) {
            pending_.push_back(key);
        } else if (key == KeyEvent::control(ControlCode::ctrlC)) {
            // The one way on from a notice besides what it asks for.
            endAsSignalled(SIGINT);
        }
        // Other keys while a notice shows are dropped: the player cannot see what they would
        // do.
    }
}

bool TerminalKeyboard::waitIsOver(std::optional<SteadyTime>& ends, SteadyTime now) {
    const auto due = [&] { return ends && now >= *ends; };
    if (!due()) {
        return false;
    }
    // What came by the end of the wait counts, even where this wake-up came late.
    readWhatHasCome();
    // Bytes that came may have put the end off.
    if (!due()) {
        return false;
    }
    ends.reset();
    return true;
}

void TerminalKeyboard::endWaitsIfDue(SteadyTime now) {
    if (waitIsOver(escapeWaitEnds_, now)) {
        takeKeys(decoder_.escapeTimedOut());
    }
    if (waitIsOver(pasteEnds_, now)) {
        decoder_.endPaste();
        pasteBegan_.reset();
    }
}

void TerminalKeyboard::readWhatHasCome() {
    pollfd tty{session_.input(), POLLIN, 0};
    while (::poll(&tty, 1, 0) == 1 && (tty.revents & POLLIN) != 0) {
        readKeys();
    }
}

int TerminalKeyboard::waitTimeoutMs(SteadyTime now, std::optional<SteadyTime> deadline) const {
    std::optional<SteadyTime> until = deadline;
    const auto sooner = [&](std::optional<SteadyTime> time) {
        if (time && (!until || *time < *until)) {
            until = time;
        }
    };
    sooner(escapeWaitEnds_);
    sooner(pasteEnds_);
    sooner(display_.nextOwnChange());
    if (!until) {
        return -1;
    }
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<int>(std::clamp<long long>(waitMs, 0, longestWaitMs));
}

void TerminalKeyboard::waitForInput(int timeoutMs) {
    std::array<pollfd, 2> waits{
        {{session_.input(), POLLIN, 0}, {session_.signalDescriptor(), POLLIN, 0}}};
    if (::poll(waits.data(), waits.size(), timeoutMs) <= 0) {
        return;
    }
    if ((waits[1].revents & POLLIN) != 0) {
        display_.terminalChanged(session_.takeSignals());
    }
    if ((waits[0].revents & POLLIN) != 0) {
        readKeys();
    } else if ((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        session_.lose();
    }
}

std::optional<KeyEvent> TerminalKeyboard::nextKey(std::chrono::milliseconds timeout) {
    if (!session_.usable()) {
        session_.lose();
    }
    const SteadyTime start = std::chrono::steady_clock::now();
    std::optional<SteadyTime> deadline;
    if (timeout <
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyTime::max() - start)) {
        deadline = start + timeout;
    }
    while (pending_.empty()) {
        const SteadyTime now = std::chrono::steady_clock::now();
        endWaitsIfDue(now);
        display_.makeOwnChanges(now);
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

void TerminalKeyboard::dropTypedAhead() {
    if (!session_.usable()) {
        return;
    }
    readWhatHasCome();
    decoder_.escapeTimedOut();
    escapeWaitEnds_.reset();
    pending_.clear();
}

} // namespace vorna
