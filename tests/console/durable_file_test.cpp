/*
 * Checks that writeWholeFile replaces a file's whole contents and leaves no other name in its
 * folder, whether the write succeeds or runs out of room. Each test has a temporary folder of its
 * own and compares its sorted listing, and the bytes of a neighbouring file, after the writes.
 */
#include "console/durable_file.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace vorna {
namespace {

using vorna::testing::TemporaryFolder;

std::vector<std::string> namesIn(const TemporaryFolder& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        found.push_back(entry.path().filename().string());
    }
    // The iterator gives names in no set order; sorted, they can be compared with a literal list.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(WholeFile, IsWrittenAndReplacedWithNothingLeftBeside) {
    TemporaryFolder folder;
    folder.writeFile("OTHER", "kept\n");
    const std::filesystem::path file = folder.path() / "RECORDING";
    writeWholeFile(file, "first\n");
    EXPECT_EQ(folder.readFile("RECORDING"), "first\n");
    writeWholeFile(file, std::string(5000, 'x'));
    EXPECT_EQ(folder.readFile("RECORDING"), std::string(5000, 'x'));
    // After 6 and then 5000 bytes, an empty text shows that nothing of the longer contents stays
    // behind.
    writeWholeFile(file, "");
    EXPECT_EQ(folder.readFile("RECORDING"), "");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"OTHER", "RECORDING"}));
    EXPECT_EQ(folder.readFile("OTHER"), "kept\n");
}

// The file-size limit stands in for a full disk: the write fails under the file's own name and
// leaves the folder as it was.
TEST(WholeFileWithoutRoom, FailsNamingTheFileAndCostsNoOtherFileAByte) {
    TemporaryFolder folder;
    folder.writeFile("OTHER", "kept\n");
    const std::filesystem::path file = folder.path() / "RECORDING";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    // Only the soft limit is lowered, so it can be raised again without privilege.
    lowered.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    std::optional<std::filesystem::filesystem_error> failure;
    try {
        writeWholeFile(file, std::string(600, 'x'));
    } catch (const std::filesystem::filesystem_error& error) {
        // Kept for later: an assertion that returned here would leave the limit on the whole
        // process.
        failure = error;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(failure) << "a write without room succeeded";
    EXPECT_EQ(failure->path1(), file);
    EXPECT_EQ(failure->code().value(), EFBIG);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"OTHER"});
    EXPECT_EQ(folder.readFile("OTHER"), "kept\n");
}

} // namespace
} // namespace vorna
