#pragma once

// How the game's files reach the disk: a rewrite that never leaves a broken file, and the lock
// that makes one update of a file a turn of its own. durable_file.cpp implements them on a POSIX
// file system; a build without one links its own implementation of FileRewrite, UpdateLock and
// takeUpdateLock instead (TemporaryFile and removeTemporaryLeftovers are the POSIX rewrite's
// building blocks, which the refresh of the player's folder shares). Failures throw
// std::filesystem::filesystem_error with the errno value of the cause and the path it concerns;
// callers turn that into their own report.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace vorna {

// The steps that make a rewritten file the file itself, in their order. `created` is the
// temporary file made, or the file itself opened when it is written in place; a file written in
// place is cut to its new length at `written` and has no steps after `closed`.
enum class CommitStep { created, written, synced, closed, renamed, folderSynced };
// Called after each step; tests use it to stop the program between two steps.
using CommitObserver = std::function<void(CommitStep)>;

// Told when a temporary file is made and when it is gone again (renamed into place or removed),
// so that a signal ending the process can remove it too.
struct TemporaryFileHooks {
    std::function<void(const std::filesystem::path&)> made;
    std::function<void(const std::filesystem::path&)> gone;
};

// A new file beside `target` that is to take its name: ".<name>.XXXXXX", six letters or digits
// at random, made exclusively with mode 0666 so that the umask decides. Removed when destroyed,
// unless renamed into place before.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target, TemporaryFileHooks hooks = {});
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int descriptor() const { return descriptor_; }
    const std::filesystem::path& path() const { return path_; }

    // All of `bytes`, or a failure.
    void write(std::string_view bytes);
    void sync();
    void close();
    // Replaces whatever stands at `target` (a link itself, not what it leads to).
    void renameTo(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
    TemporaryFileHooks hooks_;
};

// Removes what games killed while writing `target` left beside it: the player's own regular
// files under its temporary names, in its own folder, and nothing else. Only under an update
// lock that every writer of that folder takes, when no other game can be writing one.
void removeTemporaryLeftovers(const std::filesystem::path& target);

// A rewrite of one file. A link is followed only where the player made it and it leads to the
// player's own file, which is then the one replaced, in its own folder. The new bytes collect in
// a temporary file beside it that commit() renames over it, so that a crash or a failure at any
// moment leaves either the old content or the new. Where the folder takes no new file, or the
// disk no more bytes, but the file itself may be written, the bytes go over the old ones and the
// file is cut to their length at commit(), so that it is never found empty; a failure there puts
// the old bytes back. The replacement keeps the old file's owner, group and mode where it may. A
// rewrite destroyed before commit() leaves the old file as it was.
class FileRewrite {
public:
    // A file that is not a regular one or that the player may not write is refused (EACCES), as
    // is a link that someone else made or that leads to someone else's file, and one that
    // another program holds locked (EWOULDBLOCK), before anything is made.
    FileRewrite(const std::filesystem::path& target, CommitObserver observe,
                TemporaryFileHooks hooks);
    ~FileRewrite();
    FileRewrite(FileRewrite&&) noexcept;
    FileRewrite& operator=(FileRewrite&&) noexcept;

    void write(std::string_view bytes);
    // Makes the new bytes the file's, durably: data, then name, then folder.
    void commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// An exclusive lock for one update of a file (read, compare, rewrite), so that two games ending
// together take turns. Released when destroyed.
class UpdateLock {
public:
    // What the implementation holds; each one defines its own.
    struct State;
    // A lock that holds nothing.
    UpdateLock();
    explicit UpdateLock(std::unique_ptr<State> state);
    ~UpdateLock();
    UpdateLock(UpdateLock&&) noexcept;
    UpdateLock& operator=(UpdateLock&&) noexcept;

    // False where no lock could be taken; the update then goes on unlocked (and still never
    // leaves a broken file).
    bool held() const { return state_ != nullptr; }

private:
    std::unique_ptr<State> state_;
};

// How long a game waits for another one's update before it gives up.
inline constexpr std::chrono::milliseconds updateLockWait{5000};

// Locks the updates of `target` (where links to the player's own file lead), waiting up to
// `wait` for another game to finish its own; still locked after that, it fails with
// EWOULDBLOCK. Temporary files of `target` left by a game killed while rewriting it are removed
// once the lock is held. `hooks` hear of a file that the lock makes for its time.
[[nodiscard]] UpdateLock takeUpdateLock(const std::filesystem::path& target,
                                        std::chrono::milliseconds wait,
                                        const TemporaryFileHooks& hooks = {});

} // namespace vorna
