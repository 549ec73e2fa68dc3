/*
 * Exercises numbered channels that read fields from text files and write records to them, all
 * inside temporary folders. A channel is opened, read or written, then closed; what is written
 * takes the place of the old file only at closing, so many tests compare the folder's names and
 * contents before and after. Further tests cover the lock that gives one game its turn to update a
 * file, links and owners, and failures forced by process limits. Errors arrive as FatalError,
 * which failureOf turns into a code to compare. Steps that give up root run in a child process,
 * since they cannot be undone.
 */
#include "console/text_file.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace vorna {
namespace {

using vorna::testing::SpecialFile;
using vorna::testing::TemporaryFolder;

// Runs the action and hands back the code of the FatalError it throws; an exception of another
// type passes through to the test framework. If nothing is thrown, the failure is recorded here,
// and the code returned is one that no test in this file expects, so the caller's comparison fails
// as well.
ErrorCode failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FatalError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no fatal error";
    return ErrorCode::illegalFunctionCall;
}

class TextFileTest : public ::testing::Test {
protected:
    // Declared before channels, whose initializer calls folder.path(). Destruction runs the other
    // way round, so the channels are gone before the folder is.
    TemporaryFolder folder;
    Channels channels{folder.path()};

    // Leaves channel 1 open. A test that calls this in a loop has to close the channel at the end
    // of each round, or the next opening is refused with fileAlreadyOpen.
    void openToRead(const std::string& bytes) {
        folder.writeFile("F", bytes);
        channels.openTextFile("F", 1, FileMode::reading);
    }

    // One update of the best-game file TOP: its number read, then `best` written in its place.
    float rewriteTop(float best) {
        channels.openTextFile("TOP", 1, FileMode::reading);
        const float read = channels.readField(1, asNumber);
        // The same channel is opened again for writing, so the reading has to end first.
        channels.closeTextFile(1);
        channels.openTextFile("TOP", 1, FileMode::writing);
        writeRecord(channels, 1, {best});
        channels.closeTextFile(1);
        return read;
    }

    // Every file name in the folder, to see that no temporary file stays behind.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            found.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted to compare with a
        // fixed list. Hidden names are listed too, which is what makes a leftover such as
        // .TOP.Ab12Cd visible.
        std::sort(found.begin(), found.end());
        return found;
    }
};

struct TextCase {
    const char* label;
    // A std::string, not a character pointer, because one row holds zero bytes and gives its
    // length of 11 explicitly.
    std::string bytes;
    std::vector<std::string> fields; // the file holds these fields and nothing more
};

// Blanks and tabs before a field are dropped, but only blanks after it: a tab at the end of
// unquoted text stays. A carriage return ends a field and takes a following line feed with it,
// even with a zero byte between them. A line feed elsewhere in unquoted text vanishes, so ab, line
// feed, cd reads as abcd, and a carriage return right after such a line feed vanishes too.
TEST_F(TextFileTest, TextFieldsFollowTheFieldSyntax) {
    // Quotes count only at the start of a field, where they keep blanks, commas and line ends up
    // to the closing quote or the end of the file. Text directly after the closing quote is a
    // field of its own. The literals with byte 26 are split in two because a hex escape would
    // otherwise swallow the letters c and d.
    const std::vector<TextCase> cases = {
        {"blanks around", "  ABC  \r\n", {"ABC"}},
        {"quoted keeps blanks", "\"  ABC  \"\r\n", {"  ABC  "}},
        {"comma splits a line", "one,two\r\n", {"one", "two"}},
        {"empty line", "\r\n", {""}},
        {"no line end at the end", "a\r\nb", {"a", "b"}},
        {"line feeds only", "ab\ncd\nef\r\ngh", {"abcdef", "gh"}},
        {"line feed then carriage return", "ab\n\rcd\r\n", {"abcd"}},
        {"carriage return alone", "a\r\rb\r\n", {"a", "", "b"}},
        {"tabs", "\t\tx\t \t  \r\n", {"x\t \t"}},
        {"quote inside unquoted", "a\"b\"\r\n", {"a\"b\""}},
        {"quoted comma and line end", "\"x,\r\ny\"\r\n", {"x,\r\ny"}},
        {"blanks then comma after quote", "\"q\"   ,z\r\n", {"q", "z"}},
        {"text after closing quote", "\"q\"tail\r\n", {"q", "tail"}},
        {"unclosed quote", "\"open\r\nrest", {"open\r\nrest"}},
        {"byte 26 ends the file",
         std::string("ab\r\n\x1a"
                     "cd\r\n"),
         {"ab"}},
        {"byte 26 inside a field",
         std::string("ab\x1a"
                     "cd"),
         {"ab"}},
        {"nul bytes skipped", std::string("a\0b\r\0\n\"c\0\"\0", 11), {"ab", "c"}},
        {"filler keeps inner blanks", "~ab  cd   \r\n", {"~ab  cd"}},
    };
    for (const TextCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        openToRead(entry.bytes);
        for (const std::string& expected : entry.fields) {
            EXPECT_EQ(channels.readField(1, asText), expected);
        }
        // One read too many has to fail; without it a row would also pass if the reader found
        // extra fields.
        EXPECT_EQ(failureOf([&] { channels.readField(1, asText); }), ErrorCode::inputPastEndOfFile);
        // Running past the end does not close the channel, so it is closed here for the next row.
        channels.closeTextFile(1);
    }
}

TEST_F(TextFileTest, ATwentyTwoLineFileRunsOutAtTheTwentyThirdField) {
    std::string lines;
    for (int i = 1; i <= 22; ++i) {
        lines += "line" + std::to_string(i) + "\r\n";
    }
    // The end of the last line is optional: with or without it there are 22 fields. One more line
    // end makes an empty 23rd line, which reads as an empty field and not as the end of the file.
    const std::vector<std::pair<std::string, bool>> files = {
        {lines, false},
        {lines.substr(0, lines.size() - 2), false},
        {lines + "\r\n", true},
    };
    for (const auto& [bytes, hasTwentyThird] : files) {
        openToRead(bytes);
        for (int i = 1; i <= 22; ++i) {
            EXPECT_EQ(channels.readField(1, asText), "line" + std::to_string(i));
        }
        if (hasTwentyThird) {
            EXPECT_EQ(channels.readField(1, asText), "");
        } else {
            EXPECT_EQ(failureOf([&] { channels.readField(1, asText); }),
                      ErrorCode::inputPastEndOfFile);
        }
        channels.closeTextFile(1);
    }
}

TEST_F(TextFileTest, FieldsCrossTheBufferBoundary) {
    // The carriage return is the buffer's last byte and its line feed the next block's first.
    const std::string first(511, 'a');
    // The carriage return is byte 512 and the line feed byte 513, so these letters fill bytes 514
    // to 2013. The one field has to be put together from three blocks of 512 bytes.
    const std::string second(1500, 'b');
    openToRead(first + "\r\n" + second + "\r\n");
    EXPECT_EQ(channels.readField(1, asText), first);
    EXPECT_EQ(channels.readField(1, asText), second);
    EXPECT_EQ(failureOf([&] { channels.readField(1, asText); }), ErrorCode::inputPastEndOfFile);
}

struct NumberCase {
    const char* label;
    std::string bytes;
    std::vector<float> fields;
};

// A number field, unlike a text field, also ends at a blank: "1 2,3" holds three numbers. Blanks
// followed by a comma are one separator, not two. The number is taken from the front of the field
// and the rest is thrown away, so 12abc gives 12. A field without a number at its front gives 0,
// as X25 and the quoted 12 show.
TEST_F(TextFileTest, NumberFieldsReadTheNumberAtTheirFront) {
    const std::vector<NumberCase> cases = {
        {"best-game record", "25000\r\n", {25000.0F}},
        {"letter first", "X25\r\n", {0.0F}},
        {"empty line", "\r\n", {0.0F}},
        {"blanks and commas", "  1 2,3\r\n4", {1.0F, 2.0F, 3.0F, 4.0F}},
        {"blanks then comma", "5   ,6\r\n", {5.0F, 6.0F}},
        {"blank then another field", "7  x\r\n", {7.0F, 0.0F}},
        {"rest of field ignored", "12abc,-3.5E1\r\n", {12.0F, -35.0F}},
        {"quote is ordinary", "\"12\",4", {0.0F, 4.0F}},
        {"hex and type mark", "&HFF,12%\r\n", {255.0F, 12.0F}},
        {"line feed inside", "8\n9\r\n", {8.0F}},
        {"record form", ".5\r\n1.234568E+07\r\n", {0.5F, 12345680.0F}},
    };
    for (const NumberCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        openToRead(entry.bytes);
        for (const float expected : entry.fields) {
            EXPECT_EQ(channels.readField(1, asNumber), expected);
        }
        EXPECT_EQ(failureOf([&] { channels.readField(1, asNumber); }),
                  ErrorCode::inputPastEndOfFile);
        channels.closeTextFile(1);
    }
}

// A file that is empty or holds only blanks has no field at all and runs past the end, whereas an
// empty line is a field that reads as 0. The scanner's overflow and type mismatch become fatal
// errors of the same kind.
TEST_F(TextFileTest, BadNumberFieldsAreFatal) {
    const std::vector<std::pair<std::string, ErrorCode>> cases = {
        {"", ErrorCode::inputPastEndOfFile},   {"   ", ErrorCode::inputPastEndOfFile},
        {"1E39\r\n", ErrorCode::overflow},     {"&H10000\r\n", ErrorCode::overflow},
        {"2.5%\r\n", ErrorCode::typeMismatch}, {"40000%\r\n", ErrorCode::typeMismatch},
    };
    for (const auto& [bytes, code] : cases) {
        SCOPED_TRACE(bytes);
        openToRead(bytes);
        EXPECT_EQ(failureOf([&] { channels.readField(1, asNumber); }), code);
        channels.closeTextFile(1);
    }
}

// Channel numbers run from 1 to 255, so 0 and 256 are refused. The two wrong directions differ:
// reading from a channel open for writing reports the end of the file, while writing to one open
// for reading is a bad file mode.
TEST_F(TextFileTest, ChannelMisuseIsFatal) {
    folder.writeFile("F", "x\r\n");
    channels.openTextFile("F", 1, FileMode::reading);
    channels.openTextFile("G", 2, FileMode::writing);
    const std::vector<std::pair<std::function<void()>, ErrorCode>> cases = {
        {[&] { channels.openTextFile("F", 0, FileMode::reading); }, ErrorCode::badFileNameOrNumber},
        {[&] { channels.openTextFile("F", 256, FileMode::reading); },
         ErrorCode::badFileNameOrNumber},
        {[&] { channels.openTextFile("", 3, FileMode::reading); }, ErrorCode::badFileNameOrNumber},
        {[&] { channels.openTextFile("F", 1, FileMode::writing); }, ErrorCode::fileAlreadyOpen},
        {[&] { channels.readField(3, asText); }, ErrorCode::badFileNameOrNumber},
        {[&] { channels.readField(0, asNumber); }, ErrorCode::badFileNameOrNumber},
        {[&] { channels.readField(2, asText); }, ErrorCode::inputPastEndOfFile},
        {[&] { writeRecord(channels, 1, {1.0F}); }, ErrorCode::badFileMode},
        {[&] { writeRecord(channels, 3, {1.0F}); }, ErrorCode::badFileNameOrNumber},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The index names the failing case, as a std::function has nothing to print.
        EXPECT_EQ(failureOf(cases[i].first), cases[i].second) << "case " << i;
    }
    // The refused operations left both channels as they were.
    EXPECT_EQ(channels.readField(1, asText), "x");
    writeRecord(channels, 2, {2.0F});
    channels.closeTextFile(2);
    EXPECT_EQ(folder.readFile("G"), "2\r\n");
}

// Closing is lenient where opening is not: numbers outside 1 to 255, channels that were never
// opened and a second closing all pass without an error.
TEST_F(TextFileTest, ClosingAClosedChannelDoesNothing) {
    channels.closeTextFile(1);
    channels.closeTextFile(0);
    channels.closeTextFile(300);
    folder.writeFile("F", "x\r\n");
    channels.openTextFile("F", 1, FileMode::reading);
    channels.closeTextFile(1);
    channels.closeTextFile(1);
    channels.openTextFile("F", 1, FileMode::reading);
    EXPECT_EQ(channels.readField(1, asText), "x");
}

// Items are joined by commas, strings are put in quotes, numbers carry no blank for the sign, and
// the record ends in carriage return and line feed. Each round rewrites the same file, so the 4
// bytes of .5 and its line end also show that nothing of the 8 bytes before them remains.
TEST_F(TextFileTest, RecordsAreWrittenInTheRecordForm) {
    const std::vector<std::pair<std::vector<RecordItem>, std::string>> cases = {
        {{325000.0F}, "325000\r\n"},
        {{0.5F}, ".5\r\n"},
        {{-1.0F}, "-1\r\n"},
        {{1.0F, std::string("ab"), -2.5F}, "1,\"ab\",-2.5\r\n"},
    };
    for (const auto& [items, bytes] : cases) {
        channels.openTextFile("OUT", 1, FileMode::writing);
        writeRecord(channels, 1, items);
        channels.closeTextFile(1);
        EXPECT_EQ(folder.readFile("OUT"), bytes);
    }
}

// Only a missing last part of the name is fileNotFound, and only when reading, since writing
// creates the file. A missing folder, or a plain file used as one, is pathNotFound. A folder in
// place of the file is an access error.
TEST_F(TextFileTest, OpeningFailuresHaveTheirKinds) {
    folder.writeFile("PLAIN", "x\r\n");
    std::filesystem::create_directory(folder.path() / "SUB");
    const std::vector<std::tuple<std::string, FileMode, ErrorCode>> cases = {
        {"MISSING", FileMode::reading, ErrorCode::fileNotFound},
        {"NOFOLDER/F", FileMode::reading, ErrorCode::pathNotFound},
        {"PLAIN/F", FileMode::reading, ErrorCode::pathNotFound},
        {"SUB", FileMode::reading, ErrorCode::pathFileAccessError},
        {"NOFOLDER/F", FileMode::writing, ErrorCode::pathNotFound},
        {"PLAIN/F", FileMode::writing, ErrorCode::pathNotFound},
        {"SUB", FileMode::writing, ErrorCode::pathFileAccessError},
    };
    for (const auto& entry : cases) {
        const auto& [name, mode, code] = entry;
        SCOPED_TRACE(name);
        // The lambda fetches its values from entry with std::get because a lambda may capture
        // structured bindings only from C++20 on.
        EXPECT_EQ(
            failureOf([&] { channels.openTextFile(std::get<0>(entry), 1, std::get<1>(entry)); }),
            code);
    }
    // The refused openings for writing must not leave a file behind either.
    EXPECT_EQ(names(), (std::vector<std::string>{"PLAIN", "SUB"}));
}

TEST_F(TextFileTest, AFileLockedByAnotherProgramIsRefused) {
    folder.writeFile("TOP", "1\r\n");
    const int other = ::open((folder.path() / "TOP").c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    // A flock lock belongs to the open file, not to the process. This second descriptor therefore
    // conflicts with the channel's own just as another program's would.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_EQ(failureOf([&] { channels.openTextFile("TOP", 1, FileMode::reading); }),
              ErrorCode::permissionDenied);
    EXPECT_EQ(failureOf([&] { channels.openTextFile("TOP", 1, FileMode::writing); }),
              ErrorCode::permissionDenied);
    ::close(other);
    // Closing the only descriptor that held the lock released it, so the same opening now
    // succeeds.
    channels.openTextFile("TOP", 1, FileMode::reading);
    EXPECT_EQ(channels.readField(1, asNumber), 1.0F);
}

TEST_F(TextFileTest, OnlyRegularFilesAreOpenedAndOthersRefusedAtOnce) {
    for (const SpecialFile kind : vorna::testing::everySpecialFile) {
        for (const FileMode mode : {FileMode::reading, FileMode::writing}) {
            SCOPED_TRACE(vorna::testing::specialFileName(kind) +
                         (mode == FileMode::reading ? " for reading" : " for writing"));
            // A pipe without a writer would hold a blocking open for ever.
            vorna::testing::makeSpecialFile(kind, folder.path() / "TOP");
            EXPECT_EQ(failureOf([&] { channels.openTextFile("TOP", 1, mode); }),
                      ErrorCode::pathFileAccessError);
            EXPECT_EQ(names(), std::vector<std::string>{"TOP"});
            // An opening for writing must not have put a regular file in place of the special one.
            EXPECT_FALSE(std::filesystem::is_regular_file(folder.path() / "TOP"));
        }
    }
}

TEST_F(TextFileTest, ALinkIsFollowedToTheFileItLeadsToWhichIsReplacedInItsOwnFolder) {
    TemporaryFolder elsewhere;
    elsewhere.writeFile("BEST", "25000\r\n");
    std::filesystem::create_symlink(elsewhere.path() / "BEST", folder.path() / "TOP");
    EXPECT_EQ(rewriteTop(31000.0F), 25000.0F);

    EXPECT_EQ(elsewhere.readFile("BEST"), "31000\r\n");
    // Renaming the new file over TOP itself would turn the link into a plain file and leave BEST
    // with the old number. The link must still be a link, and still lead to the same place.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "TOP"));
    EXPECT_EQ(std::filesystem::read_symlink(folder.path() / "TOP"), elsewhere.path() / "BEST");
    EXPECT_EQ(names(), std::vector<std::string>{"TOP"});
    // A directory_iterator made without a path is the end, so the distance counts the entries. One
    // entry means that BEST is alone and no temporary file stayed beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Does for any folder what names() does for the fixture's own, so it also serves tests without the
// fixture and the second folder of the link tests.
std::vector<std::string> namesIn(const std::filesystem::path& path) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct LinkCase {
    const char* name;
    bool othersLink;  // the link in the game's folder is the other user's
    bool throughLink; // it leads on through a further link, the other user's
    bool othersFile;  // the file at the end is the other user's
};

// A link that another user made, or one that leads to another user's file, is never written
// through, however open the file's permissions: nothing is written, in either folder. The
// player's own link to the player's own file is. Played as root and as a user without root,
// with root as the other user.
TEST(TextFileLinks, OnlyThePlayersOwnLinkToThePlayersOwnFileIsWrittenThrough) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make links and files of other users";
    }
    constexpr uid_t nobody = 65534;
    const LinkCase cases[] = {
        {"the player's link to the player's file", false, false, false},
        {"another's link to the player's file", true, false, false},
        {"the player's link to another's file", false, false, true},
        {"the player's link through another's link", false, true, false},
    };
    for (const bool asRoot : {true, false}) {
        for (const LinkCase& entry : cases) {
            SCOPED_TRACE(std::string(entry.name) + (asRoot ? ", as root" : ", without root"));
            const uid_t player = asRoot ? 0 : nobody;
            const uid_t other = asRoot ? nobody : 0;
            // One foreign link or file anywhere along the way is enough for a refusal; only the
            // first case is written through.
            const bool followed = !entry.othersLink && !entry.throughLink && !entry.othersFile;
            // Runs in a child because setuid to an ordinary user cannot be taken back, and the
            // later rounds need root again. The value returned here comes back as the child's exit
            // status.
            const int status = vorna::testing::inChild([&] {
                TemporaryFolder game;
                TemporaryFolder elsewhere;
                elsewhere.writeFile("BEST", "25000\r\n");
                const std::filesystem::path best = elsewhere.path() / "BEST";
                std::filesystem::path target = best;
                // This makes a chain in which TOP leads to ON and ON leads to BEST. Only the link
                // in the middle will belong to the other user.
                if (entry.throughLink) {
                    target = elsewhere.path() / "ON";
                    std::filesystem::create_symlink(best, target);
                }
                std::filesystem::create_symlink(target, game.path() / "TOP");
                // lchown changes the owner of a link itself, where chown would follow it and
                // change the file at its end. Mode 0666 lets everyone write to BEST, so the
                // permission bits cannot cause the refusal and ownership alone has to.
                const bool owned =
                    ::chown(game.path().c_str(), player, player) == 0 &&
                    ::chown(elsewhere.path().c_str(), player, player) == 0 &&
                    ::chown(best.c_str(), entry.othersFile ? other : player, player) == 0 &&
                    ::chmod(best.c_str(), 0666) == 0 &&
                    (!entry.throughLink || ::lchown(target.c_str(), other, other) == 0) &&
                    ::lchown((game.path() / "TOP").c_str(), entry.othersLink ? other : player,
                             player) == 0;
                // The group goes first, because after setuid the process no longer has the right
                // to change it. The status 64 means that the setup failed and lies outside the
                // result bits 1, 2 and 4.
                if (!owned || (!asRoot && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))) {
                    return 64;
                }
                // Taken before the channel is opened, so that a temporary file left by either
                // outcome shows up as a difference.
                const std::vector<std::string> gameNames = namesIn(game.path());
                const std::vector<std::string> elsewhereNames = namesIn(elsewhere.path());
                std::optional<ErrorCode> refusal;
                try {
                    Channels channels(game.path());
                    channels.openTextFile("TOP", 1, FileMode::writing);
                    writeRecord(channels, 1, {31000.0F});
                    channels.closeTextFile(1);
                } catch (const FatalError& error) {
                    refusal = error.code();
                }
                const bool rightOutcome =
                    followed ? !refusal && elsewhere.readFile("BEST") == "31000\r\n"
                             : refusal == ErrorCode::pathFileAccessError &&
                                   elsewhere.readFile("BEST") == "25000\r\n";
                // Each kind of failure has a bit of its own, so one exit status can report
                // several: 3 means a wrong outcome and a changed game folder.
                return (rightOutcome ? 0 : 1) | (namesIn(game.path()) == gameNames ? 0 : 2) |
                       (namesIn(elsewhere.path()) == elsewhereNames ? 0 : 4);
            });
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_NE(WEXITSTATUS(status), 64) << "cannot arrange the files";
            EXPECT_EQ(WEXITSTATUS(status) & 1, 0)
                << (followed ? "not written through" : "not refused, or written through");
            EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the game's folder changed";
            EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the other folder changed";
        }
    }
}

// True when another holder has the folder or file at `path` locked, as a second game would
// find it.
bool lockedElsewhere(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    // With LOCK_NB a lock held elsewhere makes flock fail at once with EWOULDBLOCK instead of
    // waiting. errno is looked at before close, which could change it. If the lock was free, this
    // call took it, and closing the descriptor gives it back.
    const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return locked;
}

// The lock is on the real file itself, where the player's link leads, and makes no file. The
// turn's own reading and rewriting are the lock's holder's; another game is refused meanwhile.
TEST_F(TextFileTest, TheUpdateLockIsOnTheRealFileWhichOnlyItsTurnMayOpen) {
    TemporaryFolder elsewhere;
    elsewhere.writeFile("BEST", "25000\r\n");
    std::filesystem::create_symlink(elsewhere.path() / "BEST", folder.path() / "TOP");
    const std::filesystem::path best = elsewhere.path() / "BEST";
    {
        // The turn lasts as long as this object, so the inner block marks out the time in which
        // the file is locked.
        const UpdateTurn turn = channels.lockForUpdate("TOP");
        EXPECT_TRUE(turn.held());
        EXPECT_TRUE(lockedElsewhere(best));
        Channels otherGame(folder.path());
        EXPECT_EQ(failureOf([&] { otherGame.openTextFile("TOP", 1, FileMode::reading); }),
                  ErrorCode::permissionDenied);
        // The same Channels object that holds the turn can read and replace the file, though the
        // other game was refused just before.
        EXPECT_EQ(rewriteTop(31000.0F), 25000.0F);
    }
    // Asked of the file that now bears the name, which is the one written during the turn.
    EXPECT_FALSE(lockedElsewhere(best));
    EXPECT_EQ(elsewhere.readFile("BEST"), "31000\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"TOP"});
    EXPECT_EQ(namesIn(elsewhere.path()), std::vector<std::string>{"BEST"});
}

// A folder that takes no new file changes nothing: the lock is the file's.
TEST_F(TextFileTest, TheUpdateLockInAFolderThatTakesNoFileIsStillTheFiles) {
    folder.writeFile("TOP", "1\r\n");
    // The right to write to the folder is given up in a child, so that the test itself keeps it.
    // Status 0 means that the lock is on the file and not on the folder, 1 that it is not so, and
    // 2 that the folder could not be made read-only.
    const int status = vorna::testing::inChild([&] {
        if (!vorna::testing::giveUpFolderWrites(folder, {"TOP"})) {
            return 2;
        }
        const UpdateTurn turn = channels.lockForUpdate("TOP");
        return turn.held() && lockedElsewhere(folder.path() / "TOP") &&
                       !lockedElsewhere(folder.path())
                   ? 0
                   : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot make a read-only folder here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(names(), std::vector<std::string>{"TOP"});
}

// A game that waited on the file while its holder renamed a new one over it holds the lock of
// the file that the name stands for by then, so that a game coming after waits for it.
TEST_F(TextFileTest, AGameThatWaitedOnAReplacedFileHoldsTheNewOne) {
    folder.writeFile("TOP", "1\r\n");
    const std::filesystem::path top = folder.path() / "TOP";
    // Kept in an optional so that reset() can release the lock at a chosen moment in the middle of
    // the test.
    std::optional<UpdateLock> first(takeUpdateLock(top, std::chrono::seconds(5)));
    ASSERT_TRUE(first->held());
    // The two flags order the threads: secondHeld tells the test that the second game has its
    // lock, and secondDone tells the second game that it may let go.
    std::atomic<bool> secondHeld = false;
    std::atomic<bool> secondDone = false;
    std::thread second([&] {
        const UpdateLock lock = takeUpdateLock(top, std::chrono::seconds(5));
        secondHeld = lock.held();
        while (!secondDone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The second game has opened the old file and waits on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // After the rename the name TOP stands for a different file. The first lock, and the second
    // game's wait, are still on the old one, which no longer has a name.
    folder.writeFile("NEW", "2\r\n");
    std::filesystem::rename(folder.path() / "NEW", top);
    // This wakes the second game with a lock on the old file. It has to notice that the name has
    // moved on and lock the new file instead, or the third game below would get a lock as well.
    first.reset();
    while (!secondHeld) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool thirdRefused = false;
    try {
        [[maybe_unused]] const UpdateLock third =
            takeUpdateLock(top, std::chrono::milliseconds(20));
    } catch (const std::filesystem::filesystem_error& error) {
        // takeUpdateLock reports a wait that ran out as a filesystem_error, where lockForUpdate of
        // a channel raises a FatalError with permissionDenied.
        thirdRefused = error.code().value() == EWOULDBLOCK;
    }
    // The second thread holds its lock until this flag is set, and it must be joined before the
    // test ends, since destroying a running std::thread ends the program. The result is therefore
    // kept and checked only afterwards.
    secondDone = true;
    second.join();
    EXPECT_TRUE(thirdRefused) << "a third game took the lock beside the second";
}

TEST_F(TextFileTest, ALockHeldLongerThanTheWaitIsPermissionDenied) {
    folder.writeFile("TOP", "1\r\n");
    Channels otherGame(folder.path());
    std::optional<UpdateTurn> other(otherGame.lockForUpdate("TOP"));
    ASSERT_TRUE(other->held());
    // Shortens the wait so that the refusal comes after 20 milliseconds.
    channels.setLockWait(std::chrono::milliseconds(20));
    EXPECT_EQ(
        failureOf([&] { [[maybe_unused]] const UpdateTurn turn = channels.lockForUpdate("TOP"); }),
        ErrorCode::permissionDenied);
    other.reset();
    // The turn is a temporary here and gives its lock back at the end of the statement.
    EXPECT_TRUE(channels.lockForUpdate("TOP").held());
}

// A leftover is removed only if it has the form .TOP. plus exactly six letters or digits, is a
// regular file and belongs to the player. Each name that stays breaks just one of these rules.
TEST_F(TextFileTest, TheUpdateLockRemovesOnlyLeftoversOfTheFilesOwnRewrites) {
    folder.writeFile("TOP", "1\r\n");
    const std::vector<std::string> kept = {
        ".TOP.Ab12C",   // too short
        ".TOP.Ab12Cd7", // too long
        ".TOP.Ab-2Cd",  // not letters and digits only
        ".TOPS.Ab12Cd", // another file's
        "TOP.Ab12Cd",   // not hidden
    };
    for (const std::string& name : kept) {
        folder.writeFile(name, "x");
    }
    // These two fit the rule in full and must go, whether they hold something or are empty.
    folder.writeFile(".TOP.Ab12Cd", "25000\r\n");
    folder.writeFile(".TOP.zzzzzz", "");
    // Folder and Link01 are six letters or digits long, so the names fit and only the kind of
    // entry keeps them.
    std::filesystem::create_directory(folder.path() / ".TOP.Folder");
    std::filesystem::create_symlink("TOP", folder.path() / ".TOP.Link01");
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {".TOP.Folder", ".TOP.Link01", "TOP"});
    // Another user's file under such a name is not the game's.
    if (::geteuid() == 0) {
        folder.writeFile(".TOP.Other1", "x");
        ASSERT_EQ(::chown((folder.path() / ".TOP.Other1").c_str(), 65534, 65534), 0);
        expected.push_back(".TOP.Other1");
    }
    { const UpdateTurn turn = channels.lockForUpdate("TOP"); }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
}

// Through the player's link to a file elsewhere, only the game's own folder is cleaned up.
TEST_F(TextFileTest, TheUpdateLockCleansUpOnlyTheGamesOwnFolder) {
    TemporaryFolder elsewhere;
    elsewhere.writeFile("TOP", "1\r\n");
    // Both folders get a leftover of the same name, so the place alone decides which of them is
    // removed.
    elsewhere.writeFile(".TOP.Ab12Cd", "x");
    std::filesystem::create_symlink(elsewhere.path() / "TOP", folder.path() / "TOP");
    folder.writeFile(".TOP.Ab12Cd", "x");
    { const UpdateTurn turn = channels.lockForUpdate("TOP"); }
    EXPECT_EQ(names(), std::vector<std::string>{"TOP"});
    EXPECT_EQ(namesIn(elsewhere.path()), (std::vector<std::string>{".TOP.Ab12Cd", "TOP"}));
}

TEST_F(TextFileTest, PermissionBitsRefuseAccess) {
    folder.writeFile("LOCKED", "1\r\n");
    std::filesystem::permissions(folder.path() / "LOCKED", std::filesystem::perms::none);
    folder.writeFile("READONLY", "1\r\n");
    std::filesystem::permissions(folder.path() / "READONLY", std::filesystem::perms::owner_read);
    std::filesystem::create_directory(folder.path() / "SHUT");
    // Without the write bit on the folder no new file can be made in it, though it can still be
    // listed and entered.
    std::filesystem::permissions(folder.path() / "SHUT", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
    const std::function<void()> attempts[] = {
        [&] { channels.openTextFile("LOCKED", 1, FileMode::reading); },
        [&] { channels.openTextFile("READONLY", 1, FileMode::writing); },
        [&] { channels.openTextFile("SHUT/NEW", 1, FileMode::writing); },
    };
    // Permission bits do not refuse root, so as root the attempts run in a child process that
    // has given up root; its exit status has a bit set for each attempt that was not refused.
    const auto refusedAll = [&] {
        int wrong = 0;
        for (std::size_t i = 0; i < std::size(attempts); ++i) {
            try {
                attempts[i]();
                // Reached only if the attempt did not throw. An attempt refused with a different
                // code sets the same bit below, so 5 means that the first and third went wrong.
                wrong |= 1 << i;
            } catch (const FatalError& error) {
                if (error.code() != ErrorCode::pathFileAccessError) {
                    wrong |= 1 << i;
                }
            }
        }
        return wrong;
    };
    int wrong = 0;
    if (::geteuid() == 0) {
        // The child will be neither the folder's owner nor root, so others need to read and enter
        // the folder. Otherwise every attempt would fail at the folder and say nothing about the
        // files.
        std::filesystem::permissions(folder.path(),
                                     std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        const pid_t child = ::fork();
        // The child leaves through _exit, which runs no destructors; a normal return would go on
        // with the test and clean up the folder that the parent still uses. The status 64 for a
        // failed change of user lies above the three attempt bits.
        if (child == 0) {
            ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? refusedAll() : 64);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        wrong = WEXITSTATUS(status);
    } else {
        wrong = refusedAll();
    }
    EXPECT_EQ(wrong, 0) << "attempts not refused with \"Path/File access error\" (bits)";
    EXPECT_EQ(folder.readFile("READONLY"), "1\r\n");
}

// Process limits stand in for a full disk and for a full descriptor table; both work as root.
class LimitedTextFileTest : public TextFileTest {
protected:
    // Lowers only the soft limit and keeps the hard one, so restore() can raise it again without
    // root. A failed ASSERT here leaves this helper but not the test that called it.
    void limit(int resource, rlim_t value) {
        ASSERT_EQ(::getrlimit(resource, &saved_), 0);
        resource_ = resource;
        rlimit lowered = saved_;
        lowered.rlim_cur = value;
        ASSERT_EQ(::setrlimit(resource, &lowered), 0);
    }
    // Does nothing if no limit is lowered, so a test may call it early and TearDown can call it
    // again.
    void restore() {
        if (resource_) {
            ::setrlimit(*resource_, &saved_);
        }
        resource_.reset();
    }
    // Runs even when a test stopped at an ASSERT, so neither the limit nor the ignored signal
    // reaches the next test.
    void TearDown() override {
        restore();
        std::signal(SIGXFSZ, previousHandler_);
    }

    // An over-long write reports failure instead of ending the process.
    void (*previousHandler_)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Empty while no limit is lowered; otherwise it says which limit saved_ belongs to.
    std::optional<int> resource_;
    rlimit saved_{};
};

TEST_F(LimitedTextFileTest, ADiskFullAtAFullBufferKeepsTheOldFile) {
    folder.writeFile("TOP", "25000\r\n");
    channels.openTextFile("TOP", 1, FileMode::writing);
    limit(RLIMIT_FSIZE, 100);
    // With its quotes and line end the record has 604 bytes, more than the buffer of 512, so the
    // disk is already written to during writeRecord.
    const std::string text(600, 'x');
    EXPECT_EQ(failureOf([&] { writeRecord(channels, 1, {text}); }), ErrorCode::diskFull);
    EXPECT_EQ(folder.readFile("TOP"), "25000\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"TOP"});
    // The failed channel was released.
    EXPECT_EQ(failureOf([&] { writeRecord(channels, 1, {1.0F}); }), ErrorCode::badFileNameOrNumber);
}

TEST_F(LimitedTextFileTest, ADiskFullAtClosingKeepsTheOldFile) {
    folder.writeFile("TOP", "25000\r\n");
    channels.openTextFile("TOP", 1, FileMode::writing);
    // These 304 bytes fit the buffer, so nothing reaches the disk before closing, and the limit
    // set afterwards strikes there.
    writeRecord(channels, 1, {std::string(300, 'x')});
    limit(RLIMIT_FSIZE, 100);
    EXPECT_EQ(failureOf([&] { channels.closeTextFile(1); }), ErrorCode::diskFull);
    EXPECT_EQ(folder.readFile("TOP"), "25000\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"TOP"});
}

TEST_F(LimitedTextFileTest, NoDescriptorLeftIsTooManyFiles) {
#if defined(VORNA_SANITIZE)
    // The sanitizer runtime checks a thrown object's type through a pipe of its own, which a
    // process without descriptors cannot make.
    GTEST_SKIP() << "needs a free descriptor under the sanitizers";
#endif
    folder.writeFile("TOP", "25000\r\n");
    // A limit of zero refuses each new descriptor but leaves those already open in use.
    limit(RLIMIT_NOFILE, 0);
    EXPECT_EQ(failureOf([&] { channels.openTextFile("TOP", 1, FileMode::writing); }),
              ErrorCode::tooManyFiles);
    // The file is there: it is the descriptors that ran out.
    EXPECT_EQ(failureOf([&] { channels.openTextFile("TOP", 1, FileMode::reading); }),
              ErrorCode::tooManyFiles);
    // Listing the folder takes a descriptor of its own, so the limit has to be lifted first.
    restore();
    EXPECT_EQ(names(), std::vector<std::string>{"TOP"});
}

TEST_F(TextFileTest, RewritingReplacesTheFileOnlyAtClosing) {
    folder.writeFile("TOP", "25000\r\n");
    // Sets permissions that differ from a usual default, so the check at the end shows that the
    // new file took them over from the old one.
    std::filesystem::permissions(folder.path() / "TOP", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write |
                                                            std::filesystem::perms::group_read);
    channels.openTextFile("TOP", 1, FileMode::writing);
    // At 1004 bytes the record is larger than the buffer, so part of it is already written out
    // while TOP still shows the old number.
    writeRecord(channels, 1, {std::string(1000, 'y')});
    EXPECT_EQ(folder.readFile("TOP"), "25000\r\n");
    channels.closeTextFile(1);
    EXPECT_EQ(folder.readFile("TOP"), '"' + std::string(1000, 'y') + "\"\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"TOP"});
    EXPECT_EQ(std::filesystem::status(folder.path() / "TOP").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

// Opening for writing and closing at once still counts as a rewrite, with an empty result. Reading
// it afterwards finds no field, so it runs past the end and does not give 0.
TEST_F(TextFileTest, ClosingWithNothingWrittenEmptiesTheFile) {
    folder.writeFile("TOP", "25000\r\n");
    channels.openTextFile("TOP", 1, FileMode::writing);
    channels.closeTextFile(1);
    EXPECT_EQ(folder.readFile("TOP"), "");
    channels.openTextFile("TOP", 1, FileMode::reading);
    EXPECT_EQ(failureOf([&] { channels.readField(1, asNumber); }), ErrorCode::inputPastEndOfFile);
}

TEST_F(TextFileTest, CloseAllWritesOutOpenFiles) {
    folder.writeFile("IN", "x\r\n");
    channels.openTextFile("IN", 1, FileMode::reading);
    channels.openTextFile("A", 2, FileMode::writing);
    // Channel 255 is the highest number allowed, so closeAll has to go through the whole range.
    channels.openTextFile("B", 255, FileMode::writing);
    writeRecord(channels, 2, {1.0F});
    writeRecord(channels, 255, {2.0F});
    channels.closeAll();
    EXPECT_EQ(folder.readFile("A"), "1\r\n");
    EXPECT_EQ(folder.readFile("B"), "2\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "IN"}));
    // Would be refused with fileAlreadyOpen if closeAll had left the reading channel open.
    channels.openTextFile("IN", 1, FileMode::reading);
}

TEST(TextFileLifetime, ChannelsDroppedWithoutClosingKeepTheOldFile) {
    TemporaryFolder folder;
    folder.writeFile("TOP", "25000\r\n");
    {
        Channels channels{folder.path()};
        channels.openTextFile("TOP", 1, FileMode::writing);
        // The channels go out of scope with this record unclosed. Only closing puts the new file
        // in place, so the half-done rewrite is dropped.
        writeRecord(channels, 1, {1.0F});
    }
    EXPECT_EQ(folder.readFile("TOP"), "25000\r\n");
    // One entry means that the unfinished replacement was removed too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
} // namespace vorna
