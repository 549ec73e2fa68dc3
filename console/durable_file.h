#pragma once

// How the game's files reach the disk: a rewrite that never leaves a broken file. Each build
// links its own implementation: platform/files on a POSIX file system, platform/web for the
// page. Failures throw std::filesystem::filesystem_error with the errno value of the cause and
// the path of the file concerned (never a temporary name); callers turn that into their own
// report.

#include "console/update_lock.h"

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

    void tellMade(const std::filesystem::path& path) const {
        if (made) {
            made(path);
        }
    }
    void tellGone(const std::filesystem::path& path) const {
        if (gone) {
            gone(path);
        }
    }
};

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
                TemporaryFileHooks hooks, OwnLock lock = OwnLock::none);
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

// Writes `bytes` as the whole content of the file at `target`, durably and as one step: the
// old content or the new, never a mixture, whatever fails and whenever the process ends;
// nothing is left beside it. A disk without room for them fails the write and costs no other
// file a byte.
inline void writeWholeFile(const std::filesystem::path& target, std::string_view bytes,
                           const TemporaryFileHooks& hooks = {}) {
    FileRewrite rewrite(target, {}, hooks);
    rewrite.write(bytes);
    rewrite.commit();
}

// Writes `bytes` durably as a new file at `target`, under a name that nothing else has: where the
// name is taken it fails with EEXIST and leaves what stands there alone, so that of two writers
// choosing one name at once neither replaces the other's file. A disk without room for the
// bytes fails the write and leaves nothing behind.
void writeNewFile(const std::filesystem::path& target, std::string_view bytes,
                  const TemporaryFileHooks& hooks = {});

} // namespace vorna
