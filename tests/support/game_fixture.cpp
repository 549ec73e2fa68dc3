/*
 * Gives the tests their surroundings: temporary folders with made-up or shipped game data, files
 * and folders that fail in chosen ways, child processes, and a game played on scripted keys.
 * GameFixture fills its folder when it is built; run then plays until the game ends or asks for a
 * key the script no longer has, and tells which of these happened and in which phase.
 * giveUpFolderWrites and fillUpOnTmpfs change the calling process for good, so they belong inside
 * inChild, after the files they concern have been written.
 */
#include "tests/support/game_fixture.h"

#include "game/flow/phases.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <iterator>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace vorna::testing {

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorna-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so it needs the string's own buffer, and it
    // makes the folder for this user alone.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // A test may have taken away the right to write here, as giveUpFolderWrites does, and without
    // it the entries could not be removed. Errors go into a code nobody reads, because a
    // destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TemporaryFolder::writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closed before the check, since buffered bytes may fail to reach the disk only when they are
    // flushed.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write the test's file " + (path_ / name).string());
    }
}

std::string TemporaryFolder::readFile(const std::string& name) const {
    return readWholeFile(path_ / name);
}

bool TemporaryFolder::exists(const std::string& name) const {
    return std::filesystem::exists(path_ / name);
}

std::string testPlanRow(int site, int row) {
    // Row letters a..j with the site's digit; column 20 of every row is a full block.
    std::string text(40, static_cast<char>('a' + row - 1));
    // Site 3, row 2 becomes "3bbb..." with byte 219 at index 19; site 10 gets the digit 0.
    text[0] = static_cast<char>('0' + site % 10);
    text[19] = static_cast<char>(219);
    return text;
}

// Ten plan rows of 40 characters, a title, and five panel rows of 20 filled with A to E. The
// site's number is in the title and in each plan row, so a test can tell which site was loaded.
SiteContent testSite(int site) {
    SiteContent content;
    for (int row = 1; row <= 10; ++row) {
        content.plan.push_back(testPlanRow(site, row));
    }
    content.title = "TEST SITE " + std::to_string(site);
    for (int row = 1; row <= 5; ++row) {
        content.panel.push_back(std::string(20, static_cast<char>('A' + row - 1)));
    }
    return content;
}

// Lays a site out as 23 lines: the plan from field 0, the title in field 14, the panel from field
// 17, and "-" wherever nothing is set. Each text is quoted and led by a dot, so the title of site
// 3 is written as ".TEST SITE 3" with its quotes. The plan may have at most 23 rows and the panel
// at most 6; ten plan rows and five panel rows leave the title's field untouched.
std::string siteFileBytes(const SiteContent& site) {
    std::vector<std::string> fields(23, "-");
    for (std::size_t i = 0; i < site.plan.size(); ++i) {
        fields[i] = "\"." + site.plan[i] + "\"";
    }
    fields[14] = "\"." + site.title + "\"";
    for (std::size_t i = 0; i < site.panel.size(); ++i) {
        fields[17 + i] = "\"." + site.panel[i] + "\"";
    }
    std::string bytes;
    for (const std::string& field : fields) {
        bytes += field + "\r\n";
    }
    return bytes;
}

std::vector<std::string> testTemplateLines() {
    std::vector<std::string> lines;
    for (int row = 1; row <= 23; ++row) {
        std::string line(80, '.');
        line[0] = static_cast<char>('A' + row - 1);
        // Lines 4 to 16 carry a briefing text in columns 13 to 68.
        if (row >= 4 && row <= 16) {
            const std::string text = "BRIEFING LINE " + std::to_string(row);
            // Index 12 is column 13. The 56 dots are blanked before the text goes in, and both
            // replacements keep their length, so the line stays 80 wide.
            line.replace(12, 56, std::string(56, ' '));
            line.replace(12, text.size(), text);
        }
        lines.push_back(line);
    }
    return lines;
}

// Quotes each line as siteFileBytes does, but without the leading dot.
std::string templateFileBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += "\"" + line + "\"\r\n";
    }
    return bytes;
}

// A file that cannot be opened gives an empty string, not an error, so a caller who must tell the
// two apart has to ask whether the file exists.
std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// The test program's own process, which giveUpFolderWrites must leave as it is.
const pid_t testProcess = ::getpid();

// A failure of the child, as it goes through the pipe to the parent: the file, the line and the
// message, each ended by a NUL.
void sendFailure(int pipe, const char* file, int line, const std::string& message) {
    std::string record = std::string(file != nullptr ? file : "") + '\0' + std::to_string(line) +
                         '\0' + message + '\0';
    std::string_view left = record;
    // A write to a pipe may take only part of the record, so the rest is sent again from where it
    // stopped. On an error the record is given up.
    while (!left.empty()) {
        const ssize_t written = ::write(pipe, left.data(), left.size());
        if (written <= 0) {
            return;
        }
        left.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Runs `body` in the child and ends it with what body returns; each expectation that fails
// there, and anything it throws, goes to the parent through `pipe`.
[[noreturn]] void runAsChild(const std::function<int()>& body, int pipe) {
    // Stays 1 when body throws, so that the child then ends with a failure status.
    int status = 1;
    ::testing::TestPartResultArray failures;
    {
        // Collects the failures of all threads in an array, since whatever the child's copy of the
        // test framework records is lost with the child. The inner block ends the collecting
        // before the results are sent.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        try {
            status = body();
        } catch (const std::exception& error) {
            sendFailure(pipe, __FILE__, __LINE__, std::string("the child threw: ") + error.what());
        } catch (...) {
            sendFailure(pipe, __FILE__, __LINE__, "the child threw");
        }
    }
    // Afterwards the child leaves through _exit, which skips the exit handlers, static destructors
    // and buffered output it inherited from the test program.
    for (int i = 0; i < failures.size(); ++i) {
        const ::testing::TestPartResult& failure = failures.GetTestPartResult(i);
        sendFailure(pipe, failure.file_name(), failure.line_number(), failure.message());
    }
    ::_exit(status);
}

// Reports in this process each failure the child sent.
void reportChildFailures(int pipe) {
    std::string received;
    std::array<char, 4096> buffer{};
    // Reads until the pipe's end, which comes only when no process holds the writing end any more;
    // inChild therefore closes its own copy before calling this.
    for (;;) {
        const ssize_t count = ::read(pipe, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        received.append(buffer.data(), static_cast<std::size_t>(count));
    }
    std::vector<std::string> fields;
    // Cuts at each NUL, so "a.cpp", "12" and "message" come out as three fields; a last piece
    // without its NUL is dropped.
    for (std::size_t start = 0, end = 0; (end = received.find('\0', start)) != std::string::npos;
         start = end + 1) {
        fields.push_back(received.substr(start, end - start));
    }
    // Takes whole records of three fields, so a record cut off by the child's death is passed
    // over.
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        const std::string& file = fields[i];
        ADD_FAILURE_AT(file.empty() ? "unknown file" : file.c_str(), std::stoi(fields[i + 1]))
            << "in the child process: " << fields[i + 2];
    }
}

} // namespace

// Runs body in a forked copy of the test program, so that changes to the process end with it.
// Returns the status as waitpid gives it, to be taken apart with WIFEXITED and WEXITSTATUS: on
// Linux a body returning 3 yields 768.
int inChild(const std::function<int()>& body) {
    int failures[2];
    // Closed on exec, so that a program started by the child does not keep the pipe open and this
    // process reading.
    if (::pipe2(failures, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot make a pipe for a child");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Saved first, because the closes may change errno.
        const int error = errno;
        ::close(failures[0]);
        ::close(failures[1]);
        throw std::system_error(error, std::generic_category(), "cannot start a child process");
    }
    if (pid == 0) {
        ::close(failures[0]);
        runAsChild(body, failures[1]);
    }
    ::close(failures[1]);
    // Read before waiting: a child with more failures than the pipe holds would block in its
    // write, and the two processes would wait for each other.
    reportChildFailures(failures[0]);
    ::close(failures[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "cannot wait for a child");
        }
    }
    return status;
}

// Leaves the regular files in the folder read-only except those named in writable, and returns
// whether the folder itself now refuses writes. The guard works because testProcess was set before
// any fork, so a child has a different process id.
bool giveUpFolderWrites(const TemporaryFolder& folder, const std::vector<std::string>& writable) {
    // As root this gives up root for good, which the test program itself must keep.
    if (::getpid() == testProcess) {
        throw std::logic_error("giveUpFolderWrites is for a child process (inChild)");
    }
    constexpr uid_t nobody = 65534;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const bool stays = std::find(writable.begin(), writable.end(),
                                     entry.path().filename().string()) != writable.end();
        // The rights are given to everyone, because after the change of user below the process may
        // no longer own the files. This has to be done while it still does.
        if (entry.is_regular_file() && ::chmod(entry.path().c_str(), stays ? 0666 : 0444) != 0) {
            return false;
        }
    }
    // Without the write right on the folder no entry can be added, removed or renamed, though the
    // files left writable can still be overwritten in place.
    if (::chmod(folder.path().c_str(), 0555) != 0) {
        return false;
    }
    // Root ignores permission bits, so it has to be given up for them to count. The group goes
    // first, since after setuid the process may not change it.
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
        return false;
    }
    // Asks the system instead of relying on the mode: the folder must still be readable and really
    // refuse writing.
    return ::access(folder.path().c_str(), R_OK | X_OK) == 0 &&
           ::access(folder.path().c_str(), W_OK) != 0;
}

bool fillUpOnTmpfs(const std::filesystem::path& folder, NoRoom kind) {
#if defined(__EMSCRIPTEN__)
    // The web's runtime mounts nothing of the machine's.
    static_cast<void>(folder);
    static_cast<void>(kind);
    return false;
#else
    // Mounting over the folder hides what is in it, so its regular files are read beforehand and
    // written back into the new file system. Subfolders are not carried over.
    struct KeptFile {
        std::filesystem::path path;
        std::string bytes;
        std::filesystem::perms permissions;
    };
    std::vector<KeptFile> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            kept.push_back(
                {entry.path(), readWholeFile(entry.path()), entry.status().permissions()});
        }
    }
    // Plenty of inodes where the bytes are to run out, and of bytes where the inodes are.
    const char* const options = kind == NoRoom::forBytes ? "size=256k" : "nr_inodes=64";
    // Needs root. The process first gets mounts of its own, then makes them private so that the
    // tmpfs does not spread to the rest of the machine; the other way round, the machine's own
    // mounts would be changed. A false from here means that the folder could not be set up.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0) {
        return false;
    }
    for (const KeptFile& file : kept) {
        // The unnamed stream is closed at the end of the statement, so the bytes are written
        // before the permissions, which may forbid writing, are put back.
        std::ofstream(file.path, std::ios::binary) << file.bytes;
        std::filesystem::permissions(file.path, file.permissions);
    }
    const std::string block(4096, 'x');
    if (kind == NoRoom::forBytes) {
        const int filler =
            ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // Writes whole blocks until one fails; what is left is then filled byte by byte.
        while (filler >= 0 && ::write(filler, block.data(), block.size()) > 0) {
        }
        // The last pages may take a byte or two still.
        while (filler >= 0 && ::write(filler, block.data(), 1) > 0) {
        }
        // errno is looked at before close, which could change it. Any reason but a full device
        // means the folder is not in the state asked for.
        return filler >= 0 && errno == ENOSPC && ::close(filler) == 0;
    }
    // Each empty file takes an inode and no data, so with 64 allowed the loop soon ends. Each is
    // closed at once, to keep the limit on open files from being reached first.
    for (int number = 0;; ++number) {
        const std::filesystem::path name = folder / ("filler" + std::to_string(number));
        const int filler = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (filler < 0) {
            return errno == ENOSPC;
        }
        ::close(filler);
    }
#endif
}

std::string specialFileName(SpecialFile kind) {
    // In the order of SpecialFile's values; at throws for a value beyond them.
    constexpr std::array<const char*, 4> names = {"Pipe", "Device", "Socket", "Folder"};
    return names.at(static_cast<std::size_t>(kind));
}

void makeSpecialFile(SpecialFile kind, const std::filesystem::path& path) {
    // Clears the place for the new file; a folder that is not empty makes this throw.
    std::filesystem::remove(path);
    bool made = false;
    switch (kind) {
    case SpecialFile::pipe:
        made = ::mkfifo(path.c_str(), 0644) == 0;
        break;
    case SpecialFile::device:
        // A link to a device that is always there, since making a device node takes root. A
        // failure throws, so reaching the next line means success.
        std::filesystem::create_symlink("/dev/zero", path);
        made = true;
        break;
    case SpecialFile::socket: {
        // The socket's file stays after the socket is closed.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string& name = path.native();
        // The path must fit the address's fixed array with room for its ending NUL, so a path that
        // is too long leaves made false and ends in the throw below.
        if (name.size() < sizeof address.sun_path) {
            std::copy(name.begin(), name.end(), address.sun_path);
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            made = socket >= 0 &&
                   ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(socket);
        }
        break;
    }
    case SpecialFile::folder:
        made = std::filesystem::create_directory(path);
        break;
    }
    if (!made) {
        throw std::runtime_error("cannot make a " + specialFileName(kind) + " at " + path.string());
    }
}

std::filesystem::path sourceDirectory() {
    const char* dir = std::getenv("VORNA_SOURCE_DIR");
    // The environment wins over the path compiled in, so a built test program can be pointed at
    // another source tree.
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path(VORNA_SOURCE_DIR);
}

// The game is built before its files exist; they are written here, before any phase runs. The time
// of day is fixed, so that it is the same in every run.
GameFixture::GameFixture(float bestWealth)
    : console(device.devices()), game(console, folder.path()) {
    for (int site = 1; site <= 10; ++site) {
        folder.writeFile("VORNA.S" + std::to_string(site), siteFileBytes(testSite(site)));
    }
    folder.writeFile("VORNA.SCR", templateFileBytes(testTemplateLines()));
    std::ostringstream best;
    best << bestWealth << "\r\n";
    folder.writeFile("VORNA.TOP", best.str());
    device.setTimeOfDay({12, 34, 56, 78});
}

// Overwrites files of the same name, so the shipped data replaces the made-up data of the
// constructor. Files without the prefix are left out.
void copyShippedData(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(sourceDirectory() / "data")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("VORNA.")) {
            std::filesystem::copy_file(entry.path(), folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

void GameFixture::useShippedData() {
    copyShippedData(folder.path());
}

namespace {

// What `run` returns, or std::nullopt when the game was still waiting for keys once the script
// had run out.
template <typename Run> auto untilScriptEnds(Run run) -> std::optional<decltype(run())> {
    // Only the end of the script becomes an empty result; any other exception goes on to the test.
    try {
        return run();
    } catch (const ScriptExhausted&) {
        return std::nullopt;
    }
}

} // namespace

RunStop endedWith(int exitStatus) {
    return {RunStop::Where::ended, exitStatus, Phase::ended};
}

RunStop waitingIn(Phase phase) {
    // A waiting run has no exit status, so the field is 0, here and in waitingAtReport; run builds
    // its results with the same functions as the tests' expectations.
    return {RunStop::Where::waitingInPhase, 0, phase};
}

RunStop waitingAtReport(Phase failedIn) {
    return {RunStop::Where::waitingAtReport, 0, failedIn};
}

// GoogleTest finds this by its name and argument type and prints a RunStop with it when an
// expectation fails. The names stand in the order of Phase's values, so a new phase needs its name
// at the same place.
void PrintTo(const RunStop& stop, std::ostream* out) {
    constexpr std::array<const char*, 10> phases = {
        "startProgram",   "startNewGame", "beginExpedition",   "drawExpeditionScreen", "selectSite",
        "runCommandLoop", "findTreasure", "declareBankruptcy", "showFinalTally",       "ended"};
    const char* const phase = phases.at(static_cast<std::size_t>(stop.phase));
    switch (stop.where) {
    case RunStop::Where::ended:
        *out << "ended with status " << stop.exitStatus;
        return;
    case RunStop::Where::waitingInPhase:
        *out << "waiting in " << phase;
        return;
    case RunStop::Where::waitingAtReport:
        *out << "waiting at the report of a failure in " << phase;
        return;
    }
}

namespace {

// Notes each phase as it begins.
class PhaseNote final : public GameObserver {
public:
    Phase phase = Phase::startProgram;
    void phaseBegins(const Game&, Phase begun) override { phase = begun; }
};

// Watches a game with `note` beside the observer it had while it lives, and gives it back its
// own observer after.
class WatchedFor {
public:
    // The game's present observer is remembered before watchGame replaces it, and it stays in the
    // list, so it goes on being told while the note is taken.
    WatchedFor(Game& game, PhaseNote& note) : game_(game), watching_(game.observer) {
        observers_.add(note);
        if (watching_ != nullptr) {
            observers_.add(*watching_);
        }
        watchGame(game, observers_);
    }
    ~WatchedFor() {
        // Put back in the game and in its console, so that neither keeps pointing at observers_,
        // which ends with this object.
        game_.observer = watching_;
        game_.console.setObserver(watching_);
    }
    // A copy would put the old observer back when it ended, while the first was still watching.
    WatchedFor(const WatchedFor&) = delete;
    WatchedFor& operator=(const WatchedFor&) = delete;

private:
    Game& game_;
    GameObserver* watching_;
    GameObservers observers_;
};

} // namespace

RunStop GameFixture::run(Phase first) {
    PhaseNote note;
    std::optional<int> status;
    {
        // The block gives the game its own observer back before the result is worked out, also
        // when an exception passes through; note is declared outside because its phase is read
        // afterwards.
        const WatchedFor watched(game, note);
        status = untilScriptEnds([&] { return runGame(game, first); });
    }
    if (status) {
        return endedWith(*status);
    }
    // The driver has written the report's reason before the report waits.
    return game.stopReason.empty() ? waitingIn(note.phase) : waitingAtReport(note.phase);
}

// Plays a single phase and returns the one it leads to, or nothing when it was still waiting for a
// key at the script's end.
std::optional<Phase> GameFixture::runScripted(Phase phase) {
    return untilScriptEnds([&] { return runPhase(game, phase); });
}

void GameFixture::startAtCommandLoop() {
    // The phases are called one after the other, each on the state the last one left in the game;
    // only where the final one leads is checked.
    Phase phase = startProgram(game);
    phase = startNewGame(game);
    phase = beginExpedition(game);
    // The key that ends the briefing has to be in the script before the call, which does not come
    // back to let it be typed.
    device.type(" ");
    phase = drawExpeditionScreen(game);
    if (phase != Phase::runCommandLoop) {
        throw std::logic_error("the briefing did not lead to the command loop");
    }
}

// The marker keeps a fixed distance from the view's corner, so the view is moved instead: with an
// offset of 5, row 12 would need viewRow 7. Only the state changes; nothing is drawn here.
void GameFixture::moveMarkerTo(int row, int column) {
    game.state.viewRow = static_cast<float>(row - markerRowOffset);
    game.state.viewColumn = static_cast<float>(column - markerColumnOffset);
}

std::string GameFixture::screenText(int row, int column, int length) const {
    // The full name is needed, because the member of the same name hides the free function.
    return vorna::testing::screenText(console.screen(), row, column, length);
}

std::uint8_t GameFixture::colours(int row, int column) const {
    return vorna::testing::colours(console.screen(), row, column);
}

// Reads the game's own grid of the site, not the screen, so it also tells about places outside the
// view.
char GameFixture::surface(int row, int column) const {
    return game.siteGrid.surface(row, column);
}

} // namespace vorna::testing
