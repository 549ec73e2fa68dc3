/*
 * Holds the text form of a recorded game to its rules: one header line of fields, then keys
 * written as milliseconds:name. A sample recording is compared with its exact text, and varied
 * copies are written and parsed back, so that writer and reader check each other. Hand-written
 * texts then try what the reader must accept or refuse, with the line number and message of each
 * refusal. The last tests take key names and seeds on their own. Each test builds its own values,
 * so their order does not matter.
 */
#include "game/replay/recording.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorna {
namespace {

using std::chrono::milliseconds;

// The key times are not running totals: 430 follows 1520, and 0 is allowed.
Recording smallRecording() {
    Recording recording;
    recording.program = "1.0.0";
    recording.seed = {1, 2, 3, 45};
    recording.files = "0123456789abcdef";
    recording.bestGameFile = FileState::readableWith("25000\r\n");
    recording.wealth = 31240;
    recording.keys = {{KeyEvent::character(' '), milliseconds{1520}},
                      {KeyEvent::extended(ScanCode::right), milliseconds{430}},
                      {KeyEvent::character('s'), milliseconds{0}},
                      {KeyEvent::control(ControlCode::escape), milliseconds{2210}},
                      {KeyEvent::character('q'), milliseconds{1310}}};
    recording.endedByLastKey = true;
    return recording;
}

// Compares exact bytes, so a change of spacing or field order shows here even when the reader
// follows it. The seed is 1 * 3600 + 2 * 60 + 3.45 = 3723.45. The file's CR LF becomes %0D%0A,
// which keeps the header on one line.
TEST(RecordingFile, IsOneHeaderLineAndTheKeysWithTheirTimes) {
    EXPECT_EQ(formatRecording(smallRecording()),
              "vorna-recording 1 program=1.0.0 seed=3723.45 files=0123456789abcdef "
              "best=\"25000%0D%0A\" wealth=31240\n"
              "1520:Space 430:Right 0:s 2210:Esc 1310:q end\n");
}

// Every kind of key, every state of the best-game file, long runs of keys over many lines and
// money with a fraction read back as they were written.
TEST(RecordingFile, ReadsBackWhatItWrote) {
    std::vector<Recording> recordings(4, smallRecording());
    // A default state, an unreadable file and, in the last copy, no state at all must stay three
    // different things after reading back.
    recordings[1].bestGameFile = FileState{};
    recordings[1].wealth = 1234.5F;
    recordings[2].bestGameFile = FileState{FileState::Kind::unreadable, {}};
    recordings[2].wealth.reset();
    recordings[2].endedByLastKey = false;
    recordings[3].bestGameFile.reset();
    recordings[3].keys.clear();
    // Has to go with the cleared keys, since the reader refuses an end without a key before it.
    recordings[3].endedByLastKey = false;
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
        for (const auto kind : {KeyEvent::Kind::character, KeyEvent::Kind::extended}) {
            recordings[0].keys.push_back(
                {KeyEvent{kind, static_cast<std::uint8_t>(byte)}, milliseconds{byte * 7}});
        }
    }
    // These bytes include the quote, the percent sign, line breaks and zero, any of which could
    // cut the field or the header short if written raw.
    recordings[0].bestGameFile = FileState::readableWith(everyByte);
    for (const Recording& recording : recordings) {
        const std::string text = formatRecording(recording);
        EXPECT_EQ(parseRecording(text), recording) << text;
        // The keys' lines fit a terminal; the header holds what it must.
        for (std::size_t at = text.find('\n') + 1, end = 0; at < text.size(); at = end + 1) {
            // The position of the line break itself, so the 80 columns do not count it.
            end = text.find('\n', at);
            EXPECT_LE(end - at, 80U) << "a line of keys too long for a terminal";
        }
    }
}

// Fields may come in another order, unknown ones such as colour are passed over, and CR LF, tabs
// and blank lines do no harm. Scan59 gives the same key as F1. Of the three keys only two are
// playable, because the last one ended the run.
TEST(RecordingFile, TakesWhatOtherEditorsAndLaterProgramsWrite) {
    const Recording recording =
        parseRecording("vorna-recording 1 seed=43200 colour=blue program=2.0 files=x\r\n"
                       "\t10:a   20:Scan59\r\n"
                       "\r\n"
                       "30:Char200 end\r\n");
    EXPECT_EQ(recording.seed, (TimeOfDay{12, 0, 0, 0}));
    EXPECT_EQ(recording.program, "2.0");
    ASSERT_EQ(recording.keys.size(), 3U);
    EXPECT_EQ(recording.keys[1].key, KeyEvent::extended(ScanCode::f1));
    EXPECT_EQ(recording.keys[2].key, KeyEvent::character(200));
    EXPECT_EQ(recording.playableKeys(), 2U);
    EXPECT_FALSE(recording.bestGameFile.has_value());
}

TEST(RecordingFile, RefusesWhatIsNoRecordingWithItsLine) {
    const std::string header = "vorna-recording 1 program=1 seed=1 files=x\n";
    const struct {
        std::string text;
        int line;
        std::string message;
    } cases[] = {
        {"", 1, "an empty file"},
        {"#!/bin/sh\nrm -rf /\n", 1, "not a recording of vorna"},
        {"vorna-recording\n", 1, "the recording's format is not given"},
        {"vorna-recording 2 program=9\n", 1,
         "a recording of format 2, which this program cannot read"},
        {"vorna-recording 1 seed=1 files=x\n", 1, "the field program is missing"},
        {"vorna-recording 1 program=1 seed=86400 files=x\n", 1, "the field seed cannot be '86400'"},
        {"vorna-recording 1 program=1 seed=1.234 files=x\n", 1, "the field seed cannot be '1.234'"},
        {"vorna-recording 1 program=1 seed=-1 files=x\n", 1, "the field seed cannot be '-1'"},
        {"vorna-recording 1 program=1 seed=1 files=x best=25000\n", 1,
         "the field best cannot be '25000'"},
        {"vorna-recording 1 program=1 seed=1 files=x best=\"%4\"\n", 1,
         "the field best cannot be '\"%4\"'"},
        {"vorna-recording 1 program=1 seed=1 files=x wealth=lots\n", 1,
         "the field wealth cannot be 'lots'"},
        {"vorna-recording 1 program=1 seed=1 files=x oops\n", 1, "'oops' is no field"},
        {header + "10:a\n20:Hyper\n", 3, "'20:Hyper' is no key (milliseconds:key)"},
        {header + "a\n", 2, "'a' is no key (milliseconds:key)"},
        {header + "-5:a\n", 2, "'-5:a' is no key (milliseconds:key)"},
        {header + "1000000000:a\n", 2, "'1000000000:a' is no key (milliseconds:key)"},
        {header + "1:Char256\n", 2, "'1:Char256' is no key (milliseconds:key)"},
        {header + "1:a end 2:b\n", 2, "keys after the end"},
        {header + "end\n", 2, "the end of a run without keys"},
        {header + std::string(largestRecordingBytes, ' '), 1, "far too long for a recording"},
    };
    for (const auto& entry : cases) {
        try {
            // Must throw; a text that is read after all reaches the failure below.
            parseRecording(entry.text);
            ADD_FAILURE() << "read: " << entry.text.substr(0, 80);
        } catch (const RecordingError& error) {
            EXPECT_EQ(error.line(), entry.line) << entry.text.substr(0, 80);
            EXPECT_EQ(error.what(), "line " + std::to_string(entry.line) + ": " + entry.message);
        }
    }
}

// Reading all 512 names back also proves that no two keys share one. Keys without a word of their
// own are named by number, as the last two checks show.
TEST(RecordingFile, NamesEveryKeyAsItCanBeReadBack) {
    for (int code = 0; code < 256; ++code) {
        for (const auto kind : {KeyEvent::Kind::character, KeyEvent::Kind::extended}) {
            const KeyEvent key{kind, static_cast<std::uint8_t>(code)};
            EXPECT_EQ(keyOfName(keyName(key)), key) << keyName(key);
        }
    }
    EXPECT_EQ(keyName(KeyEvent::extended(ScanCode::end)), "End");
    EXPECT_EQ(keyName(KeyEvent::control(ControlCode::ctrlC)), "Char3");
    EXPECT_EQ(keyName(KeyEvent::extended(ScanCode::ctrlLeft)), "Scan115");
}

// The time of day a seed comes from gives that seed again, at every hundredth of a day, as the
// game takes it: hundredths over 100, rounded once to single precision.
TEST(RecordingSeed, EveryTimeOfDayIsItsOwnSeed) {
    constexpr int hundredthsPerDay = 24 * 60 * 60 * 100;
    for (int hundredths = 0; hundredths < hundredthsPerDay; ++hundredths) {
        // Near the end of the day floats lie 1/128 apart, closer than a hundredth, so neighbouring
        // times still differ. 86399.99 becomes 86399.9921875 and must still give 99 hundredths.
        const double seed = static_cast<float>(hundredths / 100.0);
        const std::optional<TimeOfDay> time = timeOfDayOfSeed(seed);
        ASSERT_TRUE(time.has_value()) << hundredths;
        const double taken =
            ((static_cast<double>(time->hours) * 60 + time->minutes) * 60 + time->seconds) * 100 +
            time->hundredths;
        ASSERT_EQ(static_cast<double>(static_cast<float>(taken / 100)), seed) << hundredths;
        // The text of the seed, at times of every kind of digits.
        if (hundredths % 997 == 0) {
            // 997 shares no factor with 100, so the samples pass through every value of the two
            // decimals.
            ASSERT_EQ(seedOfText(seedText(*time)), time) << seedText(*time);
        }
    }
    // Between two hundredths, at the next midnight and before the first one there is no time of
    // day to return.
    EXPECT_FALSE(timeOfDayOfSeed(0.001));
    EXPECT_FALSE(timeOfDayOfSeed(86400));
    EXPECT_FALSE(timeOfDayOfSeed(-1));
}

// A single decimal means tenths: 3723.4 is 40 hundredths, not 4. A point needs digits on both
// sides, leading zeros are allowed, and 86400 is already the next day.
TEST(RecordingSeed, ReadsSecondsSinceMidnightWithUpToTwoDecimals) {
    const struct {
        const char* text;
        std::optional<TimeOfDay> time;
    } cases[] = {
        {"0", TimeOfDay{0, 0, 0, 0}},
        {"43200", TimeOfDay{12, 0, 0, 0}},
        {"3723.45", TimeOfDay{1, 2, 3, 45}},
        {"3723.4", TimeOfDay{1, 2, 3, 40}},
        {"86399.99", TimeOfDay{23, 59, 59, 99}},
        {"00007", TimeOfDay{0, 0, 7, 0}},
        {"86400", std::nullopt},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1e3", std::nullopt},
        {"+5", std::nullopt},
        {"12:00", std::nullopt},
        {"123456", std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(seedOfText(entry.text), entry.time) << entry.text;
    }
}

} // namespace
} // namespace vorna
