#pragma once

#include "console/console.h"
#include "game/flow/game.h"
#include "game/site/screen_layout.h"
#include "tests/support/scripted_device.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vorna::testing {

// A temporary folder removed with its content when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

    void writeFile(const std::string& name, const std::string& bytes) const;
    std::string readFile(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// The content of a site file for tests, field by field (before the filler is added).
struct SiteContent {
    std::vector<std::string> plan; // up to 10 rows
    std::string title;
    std::vector<std::string> panel; // up to 5 rows
};

// Plan row j of the test sites: distinct characters per row, so a test can tell where a buried
// character came from.
std::string testPlanRow(int site, int row);
SiteContent testSite(int site);
// 23 lines, one field each, with a CR LF after every line.
std::string siteFileBytes(const SiteContent& site);
// The test template: line i starts with the letter of its row and is 80 characters wide.
std::vector<std::string> testTemplateLines();
std::string templateFileBytes(const std::vector<std::string>& lines);

// How a game run on the key script stopped: at the program's end with its exit status, or still
// waiting for keys once the script had run out, in a phase or in the report that a fatal error
// or a break ends the program with. `phase` is the phase the game was in (for a report, the
// phase it failed in; Phase::ended once the program ended).
struct RunStop {
    enum class Where { ended, waitingInPhase, waitingAtReport };
    Where where = Where::ended;
    int exitStatus = 0;
    Phase phase = Phase::ended;

    friend bool operator==(const RunStop&, const RunStop&) = default;
};
RunStop endedWith(int exitStatus);
RunStop waitingIn(Phase phase);
RunStop waitingAtReport(Phase failedIn);
void PrintTo(const RunStop& stop, std::ostream* out);

// A whole game on the scripted device in its own folder, set up with the test sites, the test
// template and a best-game file holding `bestWealth`.
class GameFixture {
public:
    explicit GameFixture(float bestWealth = 0);

    TemporaryFolder folder;
    ScriptedDevice device;
    Console console;
    Game game;

    // Replaces the test files with the shipped ones from the source tree's data folder.
    void useShippedData();

    // Runs phases from `first` until the program ends or the key script runs out, telling the
    // observer that watchGame gave the game what it would have been told.
    RunStop run(Phase first = Phase::startProgram);
    // Runs one phase over the keys scripted so far: the phase it hands over to, or
    // std::nullopt when it still waited for keys once the script had run out.
    std::optional<Phase> runScripted(Phase phase);

    // The game as far as the command loop of the first expedition, with a fixed seed, the
    // briefing answered with a key.
    void startAtCommandLoop();

    // Puts the window so that the marker stands on the given grid square.
    void moveMarkerTo(int row, int column);

    std::string screenText(int row, int column, int length) const;
    std::uint8_t colours(int row, int column) const;
    char surface(int row, int column) const;
};

// Runs `body` in a child process and returns its wait status, so that a test can kill the
// child or change what it may do without touching the test program itself. Expectations that
// fail in the child, and what it throws, fail the test here; the child ends with what body
// returns (1 where it threw). Throws std::system_error where no child can be started.
int inChild(const std::function<int()>& body);

// For a child process (throws std::logic_error in the test program itself): makes `folder` one that
// the player may read but not write, with the files named in `writable` still writable and every
// other file read-only. As root, the process gives up root first, so that permission bits apply to
// it. False when this cannot be arranged here.
bool giveUpFolderWrites(const TemporaryFolder& folder, const std::vector<std::string>& writable);

// For a child process: puts a small tmpfs of the process's own (in a mount namespace of its
// own) in the place of `folder`, with the regular files the folder held, and fills it until it
// has no room left of the kind asked: no block for one more byte, or no inode for one more file.
// False when this cannot be arranged here (it takes root).
enum class NoRoom { forBytes, forFiles };
bool fillUpOnTmpfs(const std::filesystem::path& folder, NoRoom kind);

// What a name can stand for besides a text file: a named pipe, a device (a link to /dev/zero),
// a Unix socket and a folder.
enum class SpecialFile { pipe, device, socket, folder };
inline constexpr SpecialFile everySpecialFile[] = {SpecialFile::pipe, SpecialFile::device,
                                                   SpecialFile::socket, SpecialFile::folder};
std::string specialFileName(SpecialFile kind);
// Puts a special file of that kind at `path`, in the place of any file there.
void makeSpecialFile(SpecialFile kind, const std::filesystem::path& path);

// The source tree, from the environment that the test runner sets.
std::filesystem::path sourceDirectory();

// The bytes of a file; empty when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

// Copies the shipped game files (data/VORNA.*) of the source tree into `folder`.
void copyShippedData(const std::filesystem::path& folder);

} // namespace vorna::testing
