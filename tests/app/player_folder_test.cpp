#include "app/player_folder.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vorna {
namespace {

namespace fs = std::filesystem;
using testing::readWholeFile;
using testing::SpecialFile;
using testing::TemporaryFolder;

std::vector<std::string> shippedNames() {
    std::vector<std::string> names;
    for (int site = 1; site <= 10; ++site) {
        names.push_back("VORNA.S" + std::to_string(site));
    }
    names.push_back("VORNA.SCR");
    names.push_back("VORNA.TOP");
    return names;
}

std::string shippedBytes(const std::string& name) {
    return "shipped " + name + "\r\n";
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

unsigned permissions(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The names in a folder, to catch a temporary file left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// A data folder as installed, with a text of its own in each file, and the player's folder
// beside it, not yet made.
class PlayerFolder : public ::testing::Test {
protected:
    PlayerFolder() {
        for (const auto& name : shippedNames()) {
            writeFile(data() / name, shippedBytes(name));
        }
    }

    fs::path data() const { return root_.path() / "share/vorna"; }
    fs::path folder() const { return root_.path() / "home/.local/share/vorna"; }
    fs::path outside() const { return root_.path() / "outside"; }

    void expectRefreshed() const {
        for (const auto& name : shippedNames()) {
            if (name != "VORNA.TOP") {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder() / name))) << name;
                EXPECT_EQ(readWholeFile(folder() / name), shippedBytes(name)) << name;
            }
        }
        EXPECT_EQ(namesIn(folder()), sorted(shippedNames()));
    }

    TemporaryFolder root_;
};

TEST_F(PlayerFolder, ANewFolderIsMadePrivateWithEveryFile) {
    preparePlayerFolder(folder(), data());
    expectRefreshed();
    EXPECT_EQ(readWholeFile(folder() / "VORNA.TOP"), shippedBytes("VORNA.TOP"));
    // Each folder made on the way, as the XDG rules ask.
    EXPECT_EQ(permissions(folder()), 0700U);
    EXPECT_EQ(permissions(folder().parent_path()), 0700U);
    EXPECT_EQ(permissions(root_.path() / "home/.local"), 0700U);
}

TEST_F(PlayerFolder, SitesAndTemplateAreRefreshedAndTheBestGameIsKept) {
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms(0750));
    writeFile(folder() / "VORNA.S3", "an old site\r\n");
    writeFile(folder() / "VORNA.SCR", "an old template\r\n");
    writeFile(folder() / "VORNA.TOP", " 31000\r\n");
    preparePlayerFolder(folder(), data());
    expectRefreshed();
    EXPECT_EQ(readWholeFile(folder() / "VORNA.TOP"), " 31000\r\n");
    // A folder that was there keeps its mode.
    EXPECT_EQ(permissions(folder()), 0750U);
}

// A link or special file planted under a site's name is replaced by the copy; the file it
// leads to is never written, a pipe is never opened.
TEST_F(PlayerFolder, APlantedLinkOrSpecialFileIsReplacedNeverWrittenThrough) {
    fs::create_directories(folder());
    writeFile(outside() / "precious", "the player's own\n");
    fs::create_symlink(outside() / "precious", folder() / "VORNA.S1");
    fs::create_symlink(outside() / "nowhere", folder() / "VORNA.S2");
    testing::makeSpecialFile(SpecialFile::pipe, folder() / "VORNA.S3");
    testing::makeSpecialFile(SpecialFile::device, folder() / "VORNA.S4");
    testing::makeSpecialFile(SpecialFile::socket, folder() / "VORNA.S5");
    // A reader on the pipe would take whatever a writer sent.
    const int pipeReader = ::open((folder() / "VORNA.S3").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(pipeReader, 0);

    preparePlayerFolder(folder(), data());

    expectRefreshed();
    EXPECT_EQ(readWholeFile(outside() / "precious"), "the player's own\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside() / "nowhere")));
    char byte = 0;
    EXPECT_LE(::read(pipeReader, &byte, 1), 0);
    ::close(pipeReader);
}

// Only a folder with no best-game file at all gets one; a link there is the player's choice
// and the file it leads to is not made.
TEST_F(PlayerFolder, TheBestGameFileIsCopiedOnlyWhereThereIsNone) {
    fs::create_directories(folder());
    fs::create_symlink(outside() / "best", folder() / "VORNA.TOP");
    preparePlayerFolder(folder(), data());
    EXPECT_TRUE(fs::is_symlink(folder() / "VORNA.TOP"));
    EXPECT_FALSE(fs::exists(outside() / "best"));
}

TEST_F(PlayerFolder, WhatCannotBeDoneIsRefusedNamingThePath) {
    struct FailureCase {
        const char* name;
        fs::path folder;
        std::function<void()> prepare;
        fs::path named;
    };
    const fs::path file = root_.path() / "a file";
    const fs::path site = folder() / "VORNA.S7";
    const fs::path shippedSite = data() / "VORNA.S9";
    const std::vector<FailureCase> cases = {
        {"a file on the way", file / "vorna", [&] { writeFile(file, "x"); }, file / "vorna"},
        {"a file in the folder's place", file, [&] { writeFile(file, "x"); }, file},
        {"a folder under a site's name", folder(), [&] { writeFile(site / "inside", "x"); }, site},
        {"a data file missing", folder(), [&] { fs::remove(shippedSite); }, shippedSite},
    };
    for (const FailureCase& entry : cases) {
        fs::remove_all(root_.path());
        for (const auto& name : shippedNames()) {
            writeFile(data() / name, shippedBytes(name));
        }
        entry.prepare();
        try {
            preparePlayerFolder(entry.folder, data());
            ADD_FAILURE() << entry.name << ": not refused";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(entry.named.string()), std::string::npos)
                << entry.name << ": " << error.what();
        }
    }
}

// A copy that fails, in storing its bytes or in taking its name, takes its new file with it.
TEST_F(PlayerFolder, ACopyThatFailsLeavesNoTemporaryFileBehind) {
    const auto hidden = [&] {
        std::vector<std::string> found;
        for (const auto& name : namesIn(folder())) {
            if (name.starts_with('.')) {
                found.push_back(name);
            }
        }
        return found;
    };
    // No room for a single byte: the first copy fails in writing, and the limit's signal does
    // not end the program.
    const int status = testing::inChild([&] {
        const rlimit none{0, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) {
            return 2;
        }
        try {
            preparePlayerFolder(folder(), data());
        } catch (const std::runtime_error& error) {
            // Named as the game's own file, never by its temporary name.
            const std::string named =
                "cannot write " + (folder() / "VORNA.TOP").string() + ": " + std::strerror(EFBIG);
            return error.what() == named ? 0 : 1;
        }
        return 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "not refused in writing, naming the file";
    EXPECT_EQ(hidden(), std::vector<std::string>{});

    // A folder under a site's name: the copy cannot be renamed over it.
    writeFile(folder() / "VORNA.S7" / "inside", "x");
    EXPECT_THROW(preparePlayerFolder(folder(), data()), std::runtime_error);
    EXPECT_EQ(hidden(), std::vector<std::string>{});
}

// A game killed while it refreshed the folder, or rewrote the best-game file, left its
// temporary file; the next start removes those of the player's, and nothing else.
TEST_F(PlayerFolder, TheNextStartRemovesWhatKilledRefreshesLeft) {
    fs::create_directories(folder());
    const std::vector<std::string> leftovers = {".VORNA.S5.um70mA", ".VORNA.SCR.Ab12Cd",
                                                ".VORNA.TOP.zz99ZZ"};
    for (const auto& name : leftovers) {
        writeFile(folder() / name, "x");
    }
    std::vector<std::string> kept = {"VORNA.S5.um70mA", ".VORNA.S5.um70", ".VORNA.S55.um70mA",
                                     ".VORNA.S1.lock"};
    for (const auto& name : kept) {
        writeFile(folder() / name, "x");
    }
    fs::create_symlink(outside() / "precious", folder() / ".VORNA.S2.Link01");
    kept.push_back(".VORNA.S2.Link01");
    if (::geteuid() == 0) {
        writeFile(folder() / ".VORNA.S3.Other1", "x");
        ASSERT_EQ(::chown((folder() / ".VORNA.S3.Other1").c_str(), 65534, 65534), 0);
        kept.push_back(".VORNA.S3.Other1");
    }
    preparePlayerFolder(folder(), data());
    std::vector<std::string> expected = shippedNames();
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_EQ(namesIn(folder()), sorted(expected));
}

// A folder that holds the shipped files already is left as it is, so that the game starts
// where no byte or file more can be stored.
class CompleteFolder : public PlayerFolder,
                       public ::testing::WithParamInterface<std::optional<testing::NoRoom>> {};

TEST_P(CompleteFolder, NeedsNoRoomToStart) {
    preparePlayerFolder(folder(), data());
    const auto inodes = [&] {
        std::vector<ino_t> numbers;
        for (const auto& name : shippedNames()) {
            struct stat info {};
            ::lstat((folder() / name).c_str(), &info);
            numbers.push_back(info.st_ino);
        }
        return numbers;
    };
    const int status = testing::inChild([&] {
        if (GetParam()) {
            if (!testing::fillUpOnTmpfs(folder(), *GetParam())) {
                return 2;
            }
        } else {
            // The file-size limit, with its signal at the default action.
            const rlimit none{0, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &none) != 0) {
                return 2;
            }
        }
        const std::vector<ino_t> before = inodes();
        try {
            preparePlayerFolder(folder(), data());
        } catch (const std::runtime_error&) {
            return 1;
        }
        for (const auto& name : shippedNames()) {
            if (readWholeFile(folder() / name) != shippedBytes(name)) {
                return 3;
            }
        }
        return inodes() == before ? 0 : 4;
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot take the room away here (a tmpfs takes root)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused, 3: a file changed, 4: a file was copied";
}

INSTANTIATE_TEST_SUITE_P(, CompleteFolder,
                         ::testing::Values(std::nullopt, testing::NoRoom::forBytes,
                                           testing::NoRoom::forFiles),
                         [](const auto& info) -> std::string {
                             if (!info.param) {
                                 return "FileSizeLimit";
                             }
                             return *info.param == testing::NoRoom::forBytes ? "NoBlockLeft"
                                                                             : "NoInodeLeft";
                         });

TEST(PlayerFolderPlace, FromXdgDataHomeOrHome) {
    struct PlaceCase {
        const char* xdgDataHome;
        const char* home;
        std::optional<fs::path> folder;
    };
    const std::vector<PlaceCase> cases = {
        {"/data", "/home/p", fs::path("/data/vorna")},
        {nullptr, "/home/p", fs::path("/home/p/.local/share/vorna")},
        // Empty or relative, XDG_DATA_HOME is not to be used.
        {"", "/home/p", fs::path("/home/p/.local/share/vorna")},
        {"data", "/home/p", fs::path("/home/p/.local/share/vorna")},
        {"/data", nullptr, fs::path("/data/vorna")},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
        {"data", nullptr, std::nullopt},
    };
    for (const PlaceCase& entry : cases) {
        EXPECT_EQ(playerFolderFor(entry.xdgDataHome, entry.home), entry.folder)
            << (entry.xdgDataHome ? entry.xdgDataHome : "(unset)") << " "
            << (entry.home ? entry.home : "(unset)");
    }
}

// Programs at their places in a prefix and in a build tree, each beside its data: the build
// tree's program by the note beside it, which names the folder absolute or from its own.
TEST(DataFolder, FoundFromTheProgramsOwnPlaceInstalledOrInItsBuildTree) {
    TemporaryFolder root;
    const fs::path prefix = root.path() / "usr";
    writeFile(prefix / "share/vorna/VORNA.SCR", "template");
    writeFile(prefix / "share/games/vorna/VORNA.SCR", "template");
    writeFile(root.path() / "source/data/VORNA.SCR", "template");
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "games");
    fs::create_directories(root.path() / "elsewhere/bin");
    writeFile(root.path() / "build/app" / dataFolderNote,
              (root.path() / "source/data").string() + "\n");
    writeFile(root.path() / "relative/app" / dataFolderNote, "../../source/data\n");
    // A note that names no data folder (the source tree moved away) leaves the installed places.
    writeFile(root.path() / "stale/bin" / dataFolderNote, (root.path() / "gone").string() + "\n");
    writeFile(root.path() / "stale/share/vorna/VORNA.SCR", "template");
    writeFile(root.path() / "empty/app" / dataFolderNote, "\n");
    struct PlaceCase {
        fs::path program;
        std::optional<fs::path> data;
    };
    const std::vector<PlaceCase> cases = {
        {prefix / "bin/vorna", prefix / "share/vorna"},
        {prefix / "games/vorna", prefix / "share/games/vorna"},
        {root.path() / "build/app/vorna", root.path() / "source/data"},
        {root.path() / "relative/app/vorna", root.path() / "source/data"},
        {root.path() / "stale/bin/vorna", root.path() / "stale/share/vorna"},
        {root.path() / "empty/app/vorna", std::nullopt},
        {root.path() / "elsewhere/bin/vorna", std::nullopt},
    };
    for (const PlaceCase& entry : cases) {
        EXPECT_EQ(findDataFolder(entry.program), entry.data) << entry.program;
    }
}

TEST(GameFolder, TheFolderOptionMustNameAFolderAndIsUsedAsItStands) {
    TemporaryFolder root;
    Options options;
    options.folder = root.path();
    EXPECT_EQ(gameFolderFor(options), root.path());
    EXPECT_TRUE(namesIn(root.path()).empty());
    for (const fs::path& wrong : {root.path() / "missing", root.path() / "a file"}) {
        root.writeFile("a file", "x");
        options.folder = wrong;
        try {
            gameFolderFor(options);
            ADD_FAILURE() << wrong << ": not refused";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(wrong.string()), std::string::npos)
                << error.what();
        }
    }
}

} // namespace
} // namespace vorna
