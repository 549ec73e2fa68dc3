#include "app/player_folder.h"

#include "console/quoted_name.h"
#include "console/update_lock.h"
#include "platform/files/descriptor.h"
#include "platform/files/posix_files.h"
#include "platform/files/temporary_file.h"
#include "platform/signal_cleanup.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorna {

namespace {

// The files refreshed at every start: the ten sites and the screen template.
constexpr std::array<std::string_view, 11> refreshedFiles = {
    "VORNA.S1", "VORNA.S2", "VORNA.S3", "VORNA.S4",  "VORNA.S5", "VORNA.S6",
    "VORNA.S7", "VORNA.S8", "VORNA.S9", "VORNA.S10", "VORNA.SCR"};
constexpr std::string_view bestGameFile = "VORNA.TOP";
constexpr std::string_view templateFile = "VORNA.SCR";

// A signal that ends the program while it copies takes the new file with it.
const TemporaryFileHooks signalHooks{markForRemovalOnSignal, unmarkForRemovalOnSignal};

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw std::runtime_error(what + " " + quotedName(path.string()) + ": " + std::strerror(error));
}

void makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            fail("cannot make the folder", folder, errno);
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        fail("cannot make the folder", folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        fail("cannot make the folder", folder, ENOTDIR);
    }
}

std::string readShippedFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        fail("cannot read the game's data", path, error ? error.value() : EINVAL);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        fail("cannot read the game's data", path, errno);
    }
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        fail("cannot read the game's data", path, EIO);
    }
    return bytes;
}

// True when `target` is the player's own regular file holding `bytes` already, so that a
// complete folder needs no room on the disk. Nothing but such a file is opened.
bool alreadyHolds(const std::filesystem::path& target, std::string_view bytes) {
    struct stat named {};
    if (::lstat(target.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid() || static_cast<std::size_t>(named.st_size) != bytes.size()) {
        return false;
    }
    const DescriptorGuard descriptor(
        ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!descriptor.open() || ::fstat(descriptor.get(), &opened) != 0 || !sameFile(opened, named)) {
        return false;
    }
    std::string held(bytes.size(), '\0');
    std::size_t done = 0;
    for (ssize_t count = 0; done < held.size(); done += static_cast<std::size_t>(count)) {
        count = ::read(descriptor.get(), held.data() + done, held.size() - done);
        if (count <= 0) {
            break;
        }
    }
    return done == held.size() && held == bytes;
}

enum class Placement { replace, onlyWhereMissing };

bool somethingAt(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The copy's bytes in a new file beside `target`. The sites and the template are copied again
// at the next start; the best-game file is copied once, so it reaches the disk before it takes
// its name.
void writeCopy(std::optional<TemporaryFile>& fresh, const std::filesystem::path& target,
               std::string_view bytes, Placement placement) {
    try {
        fresh.emplace(target, signalHooks);
        fresh->write(bytes);
        if (placement == Placement::onlyWhereMissing) {
            fresh->sync();
        }
        fresh->close();
    } catch (const std::filesystem::filesystem_error& error) {
        fail("cannot write", target, error.code().value());
    }
}

// Gives the copy its name: renamed over whatever stands at `target`, or, only where nothing
// does, linked to that name.
void nameCopy(TemporaryFile& fresh, const std::filesystem::path& target, Placement placement) {
    try {
        if (placement == Placement::replace) {
            fresh.renameTo(target);
            return;
        }
        if (::link(fresh.path().c_str(), target.c_str()) == 0 || errno == EEXIST) {
            return;
        }
        const int linkError = errno;
        // Another start placed one meanwhile, and then took this copy for a leftover.
        if (linkError == ENOENT && somethingAt(target)) {
            return;
        }
        // A file system without hard links gets the name by a rename, if it is still free.
        if ((linkError == EPERM || linkError == EOPNOTSUPP) && !somethingAt(target)) {
            fresh.renameTo(target);
            return;
        }
        fail("cannot copy the game's data to", target, linkError);
    } catch (const std::filesystem::filesystem_error& error) {
        fail("cannot copy the game's data to", target, error.code().value());
    }
}

// Puts a copy of `source` at `target` by way of a new file beside it, unless what stands there
// already will do.
void placeCopy(const std::filesystem::path& source, const std::filesystem::path& target,
               Placement placement) {
    if (placement == Placement::onlyWhereMissing && somethingAt(target)) {
        return;
    }
    const std::string bytes = readShippedFile(source);
    if (placement == Placement::replace && alreadyHolds(target, bytes)) {
        return;
    }
    std::optional<TemporaryFile> fresh;
    writeCopy(fresh, target, bytes, placement);
    nameCopy(*fresh, target, placement);
}

std::filesystem::path programPath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw std::runtime_error("cannot find the program's own place: " + error.message());
    }
    return path;
}

} // namespace

std::optional<std::filesystem::path> playerFolderFor(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && std::filesystem::path(xdgDataHome).is_absolute()) {
        return std::filesystem::path(xdgDataHome) / "vorna";
    }
    if (home == nullptr || *home == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(home) / ".local/share/vorna";
}

std::optional<std::filesystem::path> findDataFolder(const std::filesystem::path& executable) {
    const std::filesystem::path programFolder = executable.parent_path();
    std::vector<std::filesystem::path> candidates;
    std::ifstream note(programFolder / dataFolderNote);
    std::string named;
    if (std::getline(note, named) && !named.empty()) {
        candidates.push_back(programFolder / named);
    }
    // A program in a games folder (/usr/games) keeps its data with the games too.
    std::array<std::filesystem::path, 2> installed = {programFolder / "../share/vorna",
                                                      programFolder / "../share/games/vorna"};
    if (programFolder.filename() == "games") {
        std::swap(installed[0], installed[1]);
    }
    candidates.insert(candidates.end(), installed.begin(), installed.end());
    std::error_code error;
    for (const auto& candidate : candidates) {
        if (std::filesystem::is_regular_file(candidate / templateFile, error)) {
            return candidate.lexically_normal();
        }
    }
    return std::nullopt;
}

void preparePlayerFolder(const std::filesystem::path& folder, const std::filesystem::path& data) {
    makeFolders(folder);
    // The best-game file first: its lock is the one that every refresh and every game ending
    // here takes.
    placeCopy(data / bestGameFile, folder / bestGameFile, Placement::onlyWhereMissing);
    // The refresh takes its turn with the games ending here, so that what refreshes and
    // rewrites killed before left behind can go; a turn that does not come in time is not
    // waited for further, and the refresh goes on without the clean-up.
    std::optional<UpdateLock> turn;
    try {
        turn.emplace(takeUpdateLock(folder / bestGameFile, updateLockWait));
    } catch (const std::filesystem::filesystem_error&) {
    }
    if (turn && turn->held()) {
        for (const std::string_view name : refreshedFiles) {
            removeTemporaryLeftovers(folder / name);
        }
    }
    for (const std::string_view name : refreshedFiles) {
        placeCopy(data / name, folder / name, Placement::replace);
    }
}

std::filesystem::path gameFolderFor(const Options& options) {
    if (options.folder) {
        struct stat info {};
        if (::stat(options.folder->c_str(), &info) != 0) {
            fail("cannot play in", *options.folder, errno);
        }
        if (!S_ISDIR(info.st_mode)) {
            fail("cannot play in", *options.folder, ENOTDIR);
        }
        return *options.folder;
    }
    const auto folder = playerFolderFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!folder) {
        throw std::runtime_error(
            "neither XDG_DATA_HOME nor HOME is set, so there is no folder to play in; name one "
            "with --folder");
    }
    const std::filesystem::path program = programPath();
    const auto data = findDataFolder(program);
    if (!data) {
        throw std::runtime_error("cannot find the game's data beside " +
                                 quotedName(program.string()) +
                                 " (../share/vorna or ../share/games/vorna)");
    }
    preparePlayerFolder(*folder, *data);
    return *folder;
}

} // namespace vorna
