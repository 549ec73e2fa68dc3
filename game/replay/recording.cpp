/*
 * Turns a `Recording` into text and back, and holds the spellings of keys, seeds, file states and
 * money that the text is made of. The first line carries the magic word, the format number and
 * name=value fields; the lines after it carry the keys as milliseconds:key, with an optional end
 * mark last. `formatRecording` writes this and `parseRecording` reads it, each through paired
 * helpers, so a change to one spelling needs the same change in its partner. Words are split at
 * blanks, which is why no key name or quoted byte is written with one. Text that does not fit the
 * form ends in a `RecordingError` with its line number.
 */
#include "game/replay/recording.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace vorna {

namespace {

constexpr std::string_view magic = "vorna-recording";
constexpr std::string_view endMark = "end";
// Key lines are wrapped before this many characters.
constexpr std::size_t lineWidth = 78;
// 8,640,000, which fits an int, as does every hundredth of the day counted below it.
constexpr int hundredthsPerDay = 24 * 60 * 60 * 100;
// Delays beyond this (a good eleven days) are no delay between two keys of one run.
constexpr long long longestDelayMs = 999'999'999;

// One row of the table that `keyName` searches by key and `keyOfName` by name.
struct NamedKey {
    std::string_view name;
    KeyEvent key;
};

// The names are part of the recording's format: renaming one makes older recordings with that key
// unreadable. Each has more than one character, so none can be taken for a printable key that
// stands for itself.
constexpr std::array namedKeys = {
    NamedKey{"Space", KeyEvent::character(' ')},
    NamedKey{"Enter", KeyEvent::control(ControlCode::enter)},
    NamedKey{"Esc", KeyEvent::control(ControlCode::escape)},
    NamedKey{"Backspace", KeyEvent::control(ControlCode::backspace)},
    NamedKey{"Tab", KeyEvent::control(ControlCode::tab)},
    NamedKey{"Up", KeyEvent::extended(ScanCode::up)},
    NamedKey{"Down", KeyEvent::extended(ScanCode::down)},
    NamedKey{"Left", KeyEvent::extended(ScanCode::left)},
    NamedKey{"Right", KeyEvent::extended(ScanCode::right)},
    NamedKey{"Home", KeyEvent::extended(ScanCode::home)},
    NamedKey{"End", KeyEvent::extended(ScanCode::end)},
    NamedKey{"PgUp", KeyEvent::extended(ScanCode::pageUp)},
    NamedKey{"PgDn", KeyEvent::extended(ScanCode::pageDown)},
    NamedKey{"Ins", KeyEvent::extended(ScanCode::insert)},
    NamedKey{"Del", KeyEvent::extended(ScanCode::del)},
    NamedKey{"F1", KeyEvent::extended(ScanCode::f1)},
    NamedKey{"F2", KeyEvent::extended(ScanCode::f2)},
    NamedKey{"F3", KeyEvent::extended(ScanCode::f3)},
    NamedKey{"F4", KeyEvent::extended(ScanCode::f4)},
    NamedKey{"F5", KeyEvent::extended(ScanCode::f5)},
    NamedKey{"F6", KeyEvent::extended(ScanCode::f6)},
    NamedKey{"F7", KeyEvent::extended(ScanCode::f7)},
    NamedKey{"F8", KeyEvent::extended(ScanCode::f8)},
    NamedKey{"F9", KeyEvent::extended(ScanCode::f9)},
    NamedKey{"F10", KeyEvent::extended(ScanCode::f10)},
    NamedKey{"F11", KeyEvent::extended(ScanCode::f11)},
    NamedKey{"F12", KeyEvent::extended(ScanCode::f12)},
};

// Spelling for keys with neither a name nor a printable sign: the prefix and the decimal code, as
// in Char200.
constexpr std::string_view characterPrefix = "Char";
constexpr std::string_view scanPrefix = "Scan";

// Codes 33 to 126. The blank is left out because it separates words.
bool printable(unsigned char c) {
    return c > ' ' && c < 127;
}

// The whole text must be the number: trailing characters, an empty text and a value too large for
// the type all give nothing.
template <typename Number> std::optional<Number> numberOf(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Stricter than `numberOf`, which would take a minus sign for a signed type; callers test with
// this first.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- The best-game file's bytes ----------------------------------------------------------

constexpr std::string_view noFile = "none";
constexpr std::string_view unreadableFile = "unreadable";

// The quote and the percent sign have their own meaning in the quoted form, so they are escaped
// like blanks and control bytes.
bool plainByte(unsigned char c) {
    return printable(c) && c != '"' && c != '%';
}

// Bytes that are not plain become a percent sign and two hexadecimal digits: A, blank, 1, CR, LF
// is written "A%201%0D%0A", quotes included. The result has no blanks or line breaks and stays one
// word of the header.
std::string quotedBytes(std::string_view bytes) {
    static constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string text = "\"";
    for (const char c : bytes) {
        // A plain char may be negative, and the shift below would then give an index outside the
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        if (plainByte(byte)) {
            text += c;
        } else {
            text += '%';
            text += hexDigits[byte >> 4];
            text += hexDigits[byte & 15];
        }
    }
    return text + '"';
}

// The two bare words cannot be confused with a file's content, which starts with a quote even when
// the file is empty.
std::string fileStateText(const FileState& state) {
    switch (state.kind) {
    case FileState::Kind::missing:
        return std::string(noFile);
    case FileState::Kind::unreadable:
        return std::string(unreadableFile);
    case FileState::Kind::readable:
        break;
    }
    return quotedBytes(state.bytes);
}

// The reverse of `fileStateText`; nothing comes back for text that is none of the three forms.
std::optional<FileState> fileStateOf(std::string_view text) {
    if (text == noFile) {
        return FileState{};
    }
    if (text == unreadableFile) {
        return FileState{FileState::Kind::unreadable, {}};
    }
    // A single quote sign is both first and last character, so the length is tested too.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return std::nullopt;
    }
    text = text.substr(1, text.size() - 2);
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only bytes that `quotedBytes` leaves as they are may stand unescaped; a quote inside the
        // text is refused below.
        if (plainByte(c)) {
            bytes += text[i];
            continue;
        }
        // Both digits must lie inside the text: with the percent sign at index 0, the text needs
        // at least three characters.
        if (c != '%' || i + 2 >= text.size()) {
            return std::nullopt;
        }
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // The conversion stops at the first character that is no hexadecimal digit, so %4G would
        // read as 4 without the test of where it ended.
        if (error != std::errc{} || end != text.data() + i + 3) {
            return std::nullopt;
        }
        bytes += static_cast<char>(value);
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    return FileState::readableWith(std::move(bytes));
}

std::string wealthText(float wealth) {
    // Nine significant digits bring back the same single-precision value.
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.9g", static_cast<double>(wealth));
    return text.data();
}

std::optional<float> wealthOf(std::string_view text) {
    // `strtof` needs a closing zero, which a view into the header line does not have.
    const std::string copy(text);
    char* end = nullptr;
    const float value = std::strtof(copy.c_str(), &end);
    // Refuses leftover characters, and also infinity and not-a-number, which `strtof` accepts as
    // words; a value too large for a float comes back infinite and is refused with them.
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// ---- Reading -----------------------------------------------------------------------------

struct Line {
    // Counted from 1, for the error messages.
    int number = 0;
    std::string_view text;
};

// Accepts line ends with or without a carriage return. Empty lines inside the text are kept so
// that the numbers stay right, while a final line break adds no further line. The lines are views,
// so `text` must outlive them.
std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back({++number, line});
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// Runs of blanks and tabs count as one separator, so an empty line gives no words. The words are
// views into `line`.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        const std::size_t end = line.find_first_of(" \t", at);
        // For the last word `end` is npos; the count is then too large and `substr` cuts it to
        // what is left.
        words.push_back(line.substr(at, end - at));
        at = end == std::string_view::npos ? line.size() : end;
    }
    return words;
}

// Checks the magic word and the format before any field, so that a recording of another format is
// reported as such and not as a faulty field.
void readHeader(const Line& line, Recording& recording) {
    const std::vector<std::string_view> words = wordsOf(line.text);
    if (words.empty() || words[0] != magic) {
        throw RecordingError(line.number, "not a recording of vorna");
    }
    if (words.size() < 2 || !allDigits(words[1])) {
        throw RecordingError(line.number, "the recording's format is not given");
    }
    // Compared as text, so a number with a leading zero is another format.
    if (words[1] != std::to_string(recordingFormat)) {
        throw RecordingError(line.number, "a recording of format " + std::string(words[1]) +
                                              ", which this program cannot read");
    }
    std::map<std::string_view, std::string_view> fields;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::size_t equals = words[i].find('=');
        if (equals == std::string_view::npos || equals == 0) {
            throw RecordingError(line.number, "'" + std::string(words[i]) + "' is no field");
        }
        // Splits at the first equals sign, since quoted bytes may hold more of them. A repeated
        // field keeps its last value, and a name not asked for below is passed over.
        fields[words[i].substr(0, equals)] = words[i].substr(equals + 1);
    }
    const auto field = [&](std::string_view name) -> std::optional<std::string_view> {
        const auto found = fields.find(name);
        return found == fields.end() ? std::nullopt : std::optional(found->second);
    };
    // An empty value counts as missing here, while `field` hands it on as an empty text.
    const auto required = [&](std::string_view name) {
        const auto value = field(name);
        if (!value || value->empty()) {
            throw RecordingError(line.number, "the field " + std::string(name) + " is missing");
        }
        return *value;
    };
    // Does not return, so the code after a call can rely on the value it tested.
    const auto refuse = [&](std::string_view name, std::string_view value) {
        throw RecordingError(line.number, "the field " + std::string(name) + " cannot be '" +
                                              std::string(value) + "'");
    };

    recording.program = std::string(required("program"));
    const std::string_view seed = required("seed");
    const auto time = seedOfText(seed);
    if (!time) {
        refuse("seed", seed);
    }
    recording.seed = *time;
    recording.files = std::string(required("files"));
    // The best-game file and the money are optional: without the field they stay empty, but a
    // field that is present must be readable.
    if (const auto best = field("best")) {
        recording.bestGameFile = fileStateOf(*best);
        if (!recording.bestGameFile) {
            refuse("best", *best);
        }
    }
    if (const auto wealth = field("wealth")) {
        recording.wealth = wealthOf(*wealth);
        if (!recording.wealth) {
            refuse("wealth", *wealth);
        }
    }
}

// Called once for each line after the header. `endedByLastKey` carries over from line to line, so
// a word after the end mark is refused on a later line too.
void readKeys(const Line& line, Recording& recording) {
    for (const std::string_view word : wordsOf(line.text)) {
        if (recording.endedByLastKey) {
            throw RecordingError(line.number, "keys after the end");
        }
        // The mark has no colon and a different case from the key End, which is written with its
        // delay, as in 120:End.
        if (word == endMark) {
            if (recording.keys.empty()) {
                throw RecordingError(line.number, "the end of a run without keys");
            }
            recording.endedByLastKey = true;
            continue;
        }
        // The first colon separates the two parts, so the colon key itself reads back: 40:: is
        // that key after 40 milliseconds.
        const std::size_t colon = word.find(':');
        const auto delay = colon == std::string_view::npos || !allDigits(word.substr(0, colon))
                               ? std::nullopt
                               : numberOf<long long>(word.substr(0, colon));
        const auto key = delay ? keyOfName(word.substr(colon + 1)) : std::nullopt;
        // `key` is empty whenever `delay` is, so `delay` is read only when it has a value.
        if (!key || *delay > longestDelayMs) {
            throw RecordingError(line.number,
                                 "'" + std::string(word) + "' is no key (milliseconds:key)");
        }
        recording.keys.push_back({*key, std::chrono::milliseconds(*delay)});
    }
}

} // namespace

// ---- Keys --------------------------------------------------------------------------------

std::string keyName(const KeyEvent& key) {
    // The table comes first, so a key that has a name is never written by its code.
    for (const NamedKey& named : namedKeys) {
        if (named.key == key) {
            return std::string(named.name);
        }
    }
    if (key.kind == KeyEvent::Kind::character && printable(key.code)) {
        return std::string(1, static_cast<char>(key.code));
    }
    return std::string(key.kind == KeyEvent::Kind::character ? characterPrefix : scanPrefix) +
           std::to_string(key.code);
}

std::optional<KeyEvent> keyOfName(std::string_view name) {
    // A single character stands for itself, digits included: 5 is the key 5, not a code.
    if (name.size() == 1 && printable(static_cast<unsigned char>(name[0]))) {
        return KeyEvent::character(static_cast<std::uint8_t>(name[0]));
    }
    for (const NamedKey& named : namedKeys) {
        if (named.name == name) {
            return named.key;
        }
    }
    // Reads the numbered form for any code from 0 to 255, even one that `keyName` would write by
    // name; Char300 is refused.
    for (const auto kind : {KeyEvent::Kind::character, KeyEvent::Kind::extended}) {
        const std::string_view prefix =
            kind == KeyEvent::Kind::character ? characterPrefix : scanPrefix;
        if (name.substr(0, prefix.size()) != prefix || !allDigits(name.substr(prefix.size()))) {
            continue;
        }
        const auto code = numberOf<unsigned>(name.substr(prefix.size()));
        if (code && *code <= 255) {
            return KeyEvent{kind, static_cast<std::uint8_t>(*code)};
        }
    }
    return std::nullopt;
}

// ---- The seed ----------------------------------------------------------------------------

std::string seedText(const TimeOfDay& time) {
    // Seconds since midnight: 12:34:56 gives (12 * 60 + 34) * 60 + 56 = 45296.
    const int seconds = (time.hours * 60 + time.minutes) * 60 + time.seconds;
    std::string text = std::to_string(seconds);
    if (time.hundredths != 0) {
        std::array<char, 4> fraction{};
        // Two digits with a leading zero, so 7 hundredths are .07 and not .7, which reads back as
        // 70. The point, the digits and the closing zero fill the array.
        std::snprintf(fraction.data(), fraction.size(), ".%02d", time.hundredths);
        text += fraction.data();
    }
    return text;
}

std::optional<TimeOfDay> seedOfText(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // A point must have one or two digits after it. Five digits at most for the seconds keep the
    // number within an int, so both conversions below have a value.
    if (!allDigits(whole) || whole.size() > 5 ||
        (point != std::string_view::npos && (!allDigits(fraction) || fraction.size() > 2))) {
        return std::nullopt;
    }
    const int seconds = *numberOf<int>(whole);
    int hundredths = fraction.empty() ? 0 : *numberOf<int>(fraction);
    // One digit means tenths: .5 is 50 hundredths.
    if (fraction.size() == 1) {
        hundredths *= 10;
    }
    // The last second of the day is 86399.
    if (seconds >= hundredthsPerDay / 100) {
        return std::nullopt;
    }
    return TimeOfDay{seconds / 3600, seconds / 60 % 60, seconds % 60, hundredths};
}

// Finds the nearest hundredth, then checks that this hundredth gives exactly `seed` again. For
// 12:34:56.07 the seed is the single-precision value nearest 45296.07; times 100 it rounds to
// 4529607, which splits into hours, minutes, seconds and 7 hundredths.
std::optional<TimeOfDay> timeOfDayOfSeed(double seed) {
    // The game takes the time of day in hundredths, divided by 100 and rounded once to single
    // precision; hundredths apart are different single-precision values all day long.
    const double hundredths = std::nearbyint(seed * 100);
    // Written as a negated range so that not-a-number, which fails every comparison, is refused
    // before the conversion to int.
    if (!(hundredths >= 0 && hundredths < hundredthsPerDay)) {
        return std::nullopt;
    }
    const int whole = static_cast<int>(hundredths);
    // Refuses a seed that lies between hundredths, because a time of day could not bring it back
    // exactly.
    if (static_cast<double>(static_cast<float>(whole / 100.0)) != seed) {
        return std::nullopt;
    }
    const int seconds = whole / 100;
    return TimeOfDay{seconds / 3600, seconds / 60 % 60, seconds % 60, whole % 100};
}

// ---- The file ----------------------------------------------------------------------------

std::string formatRecording(const Recording& recording) {
    // `program` and `files` are written as they are, without quoting, so they must hold no blanks
    // and must not be empty, or `readHeader` cannot read them back.
    std::string text = std::string(magic) + ' ' + std::to_string(recordingFormat) +
                       " program=" + recording.program + " seed=" + seedText(recording.seed) +
                       " files=" + recording.files;
    if (recording.bestGameFile) {
        text += " best=" + fileStateText(*recording.bestGameFile);
    }
    if (recording.wealth) {
        text += " wealth=" + wealthText(*recording.wealth);
    }
    text += '\n';
    std::string line;
    // Starts a new line when the blank and the word would pass the width: 70 characters and a word
    // of 8 make 79, so the word moves down. A word is never split, and the header line is not
    // wrapped.
    const auto add = [&](const std::string& word) {
        if (!line.empty() && line.size() + 1 + word.size() > lineWidth) {
            text += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    };
    for (const RecordedKey& key : recording.keys) {
        add(std::to_string(key.sincePrevious.count()) + ':' + keyName(key.key));
    }
    // The mark wraps like a key and may stand alone on the last line.
    if (recording.endedByLastKey) {
        add(std::string(endMark));
    }
    // The last line is still waiting here, since `add` writes a line out only when the next word
    // does not fit. A run without keys leaves nothing but the header.
    if (!line.empty()) {
        text += line + '\n';
    }
    return text;
}

Recording parseRecording(std::string_view text) {
    // Tested before the text is split, so that the size of the line list stays bounded too.
    if (text.size() > largestRecordingBytes) {
        throw RecordingError(1, "far too long for a recording");
    }
    const std::vector<Line> lines = linesOf(text);
    // Only a text of no bytes gets here; one with just a line break has an empty first line, which
    // `readHeader` refuses.
    if (lines.empty()) {
        throw RecordingError(1, "an empty file");
    }
    Recording recording;
    readHeader(lines.front(), recording);
    // Where the lines break means nothing for the keys, and empty lines add none. Without an end
    // mark the recording reads as a run that was cut short.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        readKeys(lines[i], recording);
    }
    return recording;
}

} // namespace vorna
