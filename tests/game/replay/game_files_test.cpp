/*
 * Checks the snapshot of a game folder's files that a replay relies on: reading it, writing it
 * into another folder and its digest. Each file is held as a kind with its bytes, so a missing or
 * unreadable file is a state to keep and not an error.
 */
#include "game/replay/game_files.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace vorna::testing {
namespace {

TEST(GameFilesTest, ReadEachFileAsTheGameWouldFindIt) {
    TemporaryFolder folder;
    copyShippedData(folder.path());
    std::filesystem::remove(folder.path() / "VORNA.S2");
    // A device and a folder in a file's place both count as unreadable, unlike the file removed
    // above, which is missing.
    makeSpecialFile(SpecialFile::device, folder.path() / "VORNA.S3");
    makeSpecialFile(SpecialFile::folder, folder.path() / "VORNA.S4");
    const GameFiles files = GameFiles::readFrom(folder.path());
    EXPECT_EQ(files.files[0], FileState::readableWith(readWholeFile(folder.path() / "VORNA.S1")));
    EXPECT_EQ(files.files[1].kind, FileState::Kind::missing);
    EXPECT_EQ(files.files[2].kind, FileState::Kind::unreadable);
    EXPECT_EQ(files.files[3].kind, FileState::Kind::unreadable);
    EXPECT_EQ(files.files[10].bytes, readWholeFile(folder.path() / "VORNA.SCR"));

    // Put into another folder, they read the same there.
    TemporaryFolder copy;
    files.writeTo(copy.path());
    EXPECT_EQ(GameFiles::readFrom(copy.path()).files, files.files);
    EXPECT_EQ(GameFiles::readFrom(copy.path()).digest(), files.digest());
}

TEST(GameFilesTest, HaveADigestOfTheirOwn) {
    GameFiles base;
    for (FileState& file : base.files) {
        file = FileState::readableWith("field");
    }
    std::set<std::string> digests = {base.digest()};
    const auto differs = [&](const GameFiles& files) {
        // The set refuses a digest it already holds, so each variation is compared with the base
        // and with all variations before it.
        EXPECT_TRUE(digests.insert(files.digest()).second);
        EXPECT_EQ(files.digest().size(), 16U);
    };
    for (std::size_t i = 0; i < base.files.size(); ++i) {
        GameFiles changed = base;
        changed.files[i].bytes[2] = 'E';
        differs(changed);
    }
    // One byte moved from one file to the next, an empty file, a missing one, an unreadable.
    GameFiles moved = base;
    moved.files[0].bytes += 'x';
    moved.files[1].bytes = "ield";
    differs(moved);
    // None of these three has any bytes, so only a digest that covers the kind can tell them
    // apart.
    for (const FileState& state :
         {FileState::readableWith(""), FileState{}, FileState{FileState::Kind::unreadable, {}}}) {
        GameFiles changed = base;
        changed.files[5] = state;
        differs(changed);
    }
    // Equal contents must give equal digests; a digest that changed at every call would pass all
    // the checks above.
    EXPECT_EQ(base.digest(), GameFiles(base).digest());
}

} // namespace
} // namespace vorna::testing
