#include "tests/e2e/game_session.h"
#include "tests/support/game_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vorna::e2e {
namespace {

namespace fs = std::filesystem;

// The game in the player's folder under a data home of its own (XDG_DATA_HOME), prepared by
// the game itself from the build tree's data.
class PlayerFolder : public GameSessionTest {
protected:
    PlayerFolder() : GameSessionTest(false) {}

    fs::path dataHome() const { return folder_.root() / "data"; }
    fs::path playerFolder() const { return dataHome() / "vorna"; }

    GameSession::Options inPlayerFolder(std::vector<std::string> environment = {}) const {
        environment.push_back("XDG_DATA_HOME=" + dataHome().string());
        return {.fixedSeed = false, .inGameFolder = false, .environment = environment};
    }

    void endNormally() {
        startExpedition();
        game_->keys({"Escape"});
        ASSERT_TRUE(game_->waitForTextAt(6, 30, "THANKS FOR PLAYING!")) << screen();
        game_->keys({"Space"});
        EXPECT_EQ(game_->waitForExit(), 0);
    }
};

TEST_F(PlayerFolder, IsPreparedFromTheDataAndReplacesWhatWasPlantedThere) {
    const fs::path outside = folder_.root() / "outside";
    fs::create_directories(playerFolder());
    std::ofstream(outside, std::ios::binary) << "the player's own\n";
    fs::create_symlink(outside, playerFolder() / "VORNA.S1");
    vorna::testing::makeSpecialFile(vorna::testing::SpecialFile::pipe,
                                    playerFolder() / "VORNA.SCR");
    std::ofstream(playerFolder() / "VORNA.TOP", std::ios::binary) << " 1\r\n";

    startAtBriefing(inPlayerFolder());

    const fs::path shipped = vorna::testing::sourceDirectory() / "data";
    for (const char* name : {"VORNA.S1", "VORNA.S2", "VORNA.S10", "VORNA.SCR"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(playerFolder() / name))) << name;
        EXPECT_EQ(vorna::testing::readWholeFile(playerFolder() / name),
                  vorna::testing::readWholeFile(shipped / name))
            << name;
    }
    EXPECT_EQ(vorna::testing::readWholeFile(outside), "the player's own\n");
    EXPECT_EQ(vorna::testing::readWholeFile(playerFolder() / "VORNA.TOP"), " 1\r\n");
    endNormally();
}

TEST_F(PlayerFolder, ANewOneIsMadeForThePlayerAlone) {
    startAtBriefing(inPlayerFolder());
    struct stat info {};
    ASSERT_EQ(::stat(playerFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    EXPECT_EQ(vorna::testing::readWholeFile(playerFolder() / "VORNA.TOP"),
              vorna::testing::readWholeFile(vorna::testing::sourceDirectory() / "data/VORNA.TOP"));
    endNormally();
}

// --folder plays on the files as they stand: a template of the player's own shows, and no
// player's folder is made.
TEST_F(PlayerFolder, TheFolderOptionPlaysInThatFolderAsItStands) {
    std::string screenTemplate = folder_.readFile("VORNA.SCR");
    const std::size_t title = screenTemplate.find("DIGS ON TEN SITES");
    ASSERT_NE(title, std::string::npos);
    screenTemplate.replace(title, 4, "PITS");
    folder_.writeFile("VORNA.SCR", screenTemplate);
    GameSession::Options options = inPlayerFolder();
    options.inGameFolder = true;
    startAtBriefing(options);
    EXPECT_TRUE(game_->waitFor("PITS ON TEN SITES")) << screen();
    endNormally();
    EXPECT_EQ(folder_.readFile("VORNA.SCR"), screenTemplate);
    EXPECT_FALSE(fs::exists(dataHome()));
}

TEST_F(PlayerFolder, WithoutOneTheGameDoesNotStartAndSaysWhy) {
    struct NoFolderCase {
        std::vector<std::string> environment;
        std::string errors;
    };
    // A file where the data home should be.
    std::ofstream(dataHome()) << "x";
    const std::vector<NoFolderCase> cases = {
        {{"-u", "HOME", "-u", "XDG_DATA_HOME"},
         "vorna: neither XDG_DATA_HOME nor HOME is set, so there is no folder to play in; name "
         "one with --folder\n"},
        {{"XDG_DATA_HOME=" + dataHome().string()},
         "vorna: cannot make the folder " + playerFolder().string() + ": Not a directory\n"},
    };
    for (const NoFolderCase& entry : cases) {
        GameSession::Options options = inPlayerFolder();
        options.environment = entry.environment;
        start(options);
        EXPECT_EQ(game_->waitForExit(), 1) << entry.errors;
        EXPECT_EQ(game_->errorOutput(), entry.errors);
        game_.reset();
        fs::remove(folder_.root() / "status");
    }
}

} // namespace
} // namespace vorna::e2e
