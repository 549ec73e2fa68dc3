#pragma once

#include "console/devices.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

// A run of the program as a small text file: what it played on, the seed it took and every key
// the console gave the game, each with the time since the one before. The first line holds the
// header, every other line keys:
//
//   vorna-recording 1 program=1.0.0 seed=43200 files=9c1d0e6a52b4f7a3 best="25000%0D%0A"
//   1520:Space 430:Right 120:Right 802:s 2210:Esc 1310:Space end
//
// seed        the time of day the game took, in seconds since midnight with up to two decimals
// files       the digest of the site files and the screen template the game read (gameFilesDigest)
// best        the best-game file as the closing tally found it: its bytes quoted, with %XX for a
//             blank, a quote, a percent sign and every byte that is not printable ASCII; "none"
//             where there was none, "unreadable" where it could not be read as a file; left out
//             where the run never reached the tally
// wealth      the money the game ended with, where its closing tally was shown
// MS:KEY      a key taken MS milliseconds after the one before (the first one after the seed):
//             a printable character as itself, or Space, Enter, Esc, Backspace, Tab, Up, Down,
//             Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1 to F12, CharN (the character of
//             code N), ScanN (the extended key of scan code N)
// end         the last key ended the program
// Fields the reader does not know are passed over, so that a later program can add its own.

inline constexpr int recordingFormat = 1;

// How a file stood for the run: missing, there but not readable as a file (a folder, a pipe, a
// file the player may not read), or readable with these bytes.
struct FileState {
    enum class Kind { missing, unreadable, readable };
    Kind kind = Kind::missing;
    std::string bytes;
    friend bool operator==(const FileState&, const FileState&) = default;

    static FileState readableWith(std::string bytes) { return {Kind::readable, std::move(bytes)}; }
};

struct RecordedKey {
    KeyEvent key;
    std::chrono::milliseconds sincePrevious{0};
    friend bool operator==(const RecordedKey&, const RecordedKey&) = default;
};

struct Recording {
    std::string program;
    TimeOfDay seed;
    std::string files;
    std::optional<FileState> bestGameFile;
    std::optional<float> wealth;
    std::vector<RecordedKey> keys;
    // The last key ended the program: a replay stops before it, on the last screen the game showed.
    bool endedByLastKey = false;

    // The keys a replay plays: all of them, but the one that ended the program.
    std::size_t playableKeys() const {
        return endedByLastKey && !keys.empty() ? keys.size() - 1 : keys.size();
    }
    friend bool operator==(const Recording&, const Recording&) = default;
};

// A text that is not a recording, with the line where it went wrong (from 1).
class RecordingError : public std::runtime_error {
public:
    RecordingError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

std::string formatRecording(const Recording& recording);
// Throws RecordingError.
Recording parseRecording(std::string_view text);

// The largest recording read: far more keys than any game takes.
inline constexpr std::size_t largestRecordingBytes = 8 * 1024 * 1024;

// A key as a recording names it, and back; std::nullopt for a name that is no key.
std::string keyName(const KeyEvent& key);
std::optional<KeyEvent> keyOfName(std::string_view name);

// The seed as a time of day, in seconds since midnight with its hundredths ("43200", "3723.45"),
// and back; std::nullopt for a text that is no time of day.
std::string seedText(const TimeOfDay& time);
std::optional<TimeOfDay> seedOfText(std::string_view text);
// The time of day that gives the seed the game took; std::nullopt for a seed that no time of
// day gives.
std::optional<TimeOfDay> timeOfDayOfSeed(double seed);

// The run's clock with the time of day fixed at `time`, so that the game takes its seed: a game
// played from a recording's seed, or the recording itself replayed.
class FixedTimeOfDay final : public Clock {
public:
    FixedTimeOfDay(Clock& clock, TimeOfDay time) : clock_(clock), time_(time) {}

    TimeOfDay timeOfDay() override { return time_; }
    std::chrono::microseconds now() override { return clock_.now(); }
    void sleepFor(std::chrono::microseconds duration) override { clock_.sleepFor(duration); }

private:
    Clock& clock_;
    TimeOfDay time_;
};

} // namespace vorna
