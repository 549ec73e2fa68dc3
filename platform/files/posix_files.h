#pragma once

// The file calls that the rewrite, the lock and the reading of the game's files share. Failures
// throw std::filesystem::filesystem_error with the errno value of the cause and the path it
// concerns.

#include <csignal>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

namespace vorna {

[[noreturn]] void failOn(const char* what, const std::filesystem::path& path, int number);

// A write over the file-size limit fails (EFBIG) as a full disk does, instead of ending the
// process: the limit's signal is ignored while the game writes a file or gives one its old
// length back.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored();
    ~FileSizeSignalIgnored();
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

// Signals wait while a file is made or given up and the hooks hear of it, so that a signal
// ending the process finds the file either marked for removal or not there at all.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// A full disk, a full quota or the file-size limit: the bytes found no room.
bool lacksRoom(int number);

// All of `bytes`, or a failure; a write that stores nothing has found no room (ENOSPC).
void writeAll(int descriptor, std::string_view bytes, const std::filesystem::path& path);
void syncData(int descriptor, const std::filesystem::path& path);
// The descriptor is given up whether or not the close succeeds.
void closeDescriptor(int descriptor, const std::filesystem::path& path);

bool sameFile(const struct stat& one, const struct stat& other);

// The folder a file is in: "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& path);
// True when the folder part of `path` names nothing, or something other than a folder.
bool folderMissing(const std::filesystem::path& path);

// The file that a rewrite of `target` replaces: the name itself, or where links lead while
// each link on the way is the player's and so is the file at its end. A link that someone else
// made, or one that leads to someone else's file, is refused (EACCES), as the kernel's
// protected links refuse them in shared folders. A player's link that leads nowhere is
// replaced itself.
std::filesystem::path ownFile(const std::filesystem::path& target);

// True when another open of the file holds a lock that refuses `operation` (LOCK_SH or
// LOCK_EX); otherwise `descriptor` holds that lock itself from now on, until it is closed.
bool lockedElsewhere(int descriptor, int operation);

} // namespace vorna
