// The rewrite of one file on a POSIX file system: a temporary file renamed over the old one, or,
// where the folder or the disk takes no new file, the old file written over in place.
#include "console/durable_file.h"
#include "platform/files/descriptor.h"
#include "platform/files/posix_files.h"
#include "platform/files/temporary_file.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vorna {

namespace {

// The old bytes of a file written in place are kept, to be put back if the rewrite fails, up
// to this size; a larger file is written over without a way back.
constexpr off_t mostBytesKept = 1 << 20;

// The replacement takes over the old file's owner, group and mode, so that whoever ends a game
// here leaves the file to the player as it was. Only root may give a file away; anyone else
// keeps at least the group where they belong to it.
void keepOwnership(int descriptor, const struct stat& old) {
    if (::fchown(descriptor, old.st_uid, old.st_gid) != 0 &&
        ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // The new file stays the writer's, with the old mode.
    }
    ::fchmod(descriptor, old.st_mode & 07777);
}

void notify(const CommitObserver& observe, CommitStep step) {
    if (observe) {
        observe(step);
    }
}

// A failure of the temporary file is told as the file's own: the player knows no other name.
[[noreturn]] void failAsTarget(const std::filesystem::filesystem_error& error,
                               const std::filesystem::path& target) {
    if (error.path1() == target) {
        throw error;
    }
    failOn("cannot write", target, error.code().value());
}

// The name a file took in its folder reaches the disk.
void syncFolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = folderOf(file);
    const DescriptorGuard folderDescriptor(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder (EINVAL); the rename itself has been done.
    if (folderDescriptor.open() && ::fsync(folderDescriptor.get()) != 0 && errno != EINVAL) {
        failOn("cannot sync", folder, errno);
    }
}

} // namespace

struct FileRewrite::State {
    std::filesystem::path target;
    CommitObserver observe;
    std::optional<struct stat> old;         // the file as it was, where there was one
    std::optional<TemporaryFile> temporary; // writing by replacement
    DescriptorGuard inPlace;                // writing over the file itself
    std::string written;                    // the bytes so far, while they go to `temporary`
    std::optional<std::string> oldBytes;    // what writing in place covers
    bool covered = false;                   // some old bytes may have been written over
    bool committed = false;

    ~State() {
        if (!committed) {
            putBackOldBytes();
        }
    }

    void refuseWhatCannotBeRewritten(OwnLock lock);
    void beginReplacement(TemporaryFileHooks hooks);
    void openInPlace();
    void keepOldBytes(off_t size);
    void writeInPlace(std::string_view bytes);
    void changeToInPlace(const std::filesystem::filesystem_error& error);
    void putBackOldBytes() noexcept;
    void cutToWrittenLength() const;
    void commitReplacement();
    void commitInPlace();
    void syncFolder() const;
};

// Refused here as writing in place would refuse it, before anything is created: the old file
// must be a regular one that the player may write and that no other program holds; a missing
// file must at least have its folder.
void FileRewrite::State::refuseWhatCannotBeRewritten(OwnLock lock) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        const int statError = errno;
        if (statError == ENOTDIR || folderMissing(target)) {
            failOn("cannot write", target, ENOTDIR);
        }
        return;
    }
    if (!S_ISREG(info.st_mode) || ::access(target.c_str(), W_OK) != 0) {
        failOn("cannot write", target, EACCES);
    }
    old = info;
    if (lock == OwnLock::held) {
        return;
    }
    const DescriptorGuard existing(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (existing.open() && lockedElsewhere(existing.get(), LOCK_EX)) {
        failOn("cannot write", target, EWOULDBLOCK);
    }
}

// A temporary file beside the old one, which takes its owner, group and mode. A folder that
// refuses a new file beside an existing one, or has no room for one, leaves that file to be
// written in place.
void FileRewrite::State::beginReplacement(TemporaryFileHooks hooks) {
    try {
        temporary.emplace(target, std::move(hooks));
    } catch (const std::filesystem::filesystem_error& error) {
        const int number = error.code().value();
        if (!old || (number != EACCES && number != EPERM && !lacksRoom(number))) {
            failAsTarget(error, target);
        }
        openInPlace();
        return;
    }
    if (old) {
        keepOwnership(temporary->descriptor(), *old);
    }
}

// Not emptied here: the new bytes go over the old ones and the file is cut to their length at
// commit. Opened for reading too, to keep the old bytes; a file that the player may write but
// not read is written over without them.
void FileRewrite::State::openInPlace() {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    inPlace.reset(::open(target.c_str(), O_RDWR | flags));
    if (!inPlace.open() && errno == EACCES) {
        inPlace.reset(::open(target.c_str(), O_WRONLY | flags));
    }
    if (!inPlace.open()) {
        failOn("cannot open", target, errno);
    }
    struct stat info {};
    if (::fstat(inPlace.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (old && !sameFile(info, *old))) {
        failOn("cannot write over", target, EACCES);
    }
    if (info.st_size <= mostBytesKept) {
        keepOldBytes(info.st_size);
    }
}

void FileRewrite::State::keepOldBytes(off_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pread(inPlace.get(), bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        done += static_cast<std::size_t>(count);
    }
    oldBytes = std::move(bytes);
}

void FileRewrite::State::writeInPlace(std::string_view bytes) {
    covered = true;
    try {
        writeAll(inPlace.get(), bytes, target);
    } catch (const std::filesystem::filesystem_error&) {
        putBackOldBytes();
        throw;
    }
}

// A temporary file that the disk or the quota has no room for gives way to the file itself,
// whose blocks are there already: it takes every byte written so far. Any other failure
// stands.
void FileRewrite::State::changeToInPlace(const std::filesystem::filesystem_error& error) {
    if (!old || !lacksRoom(error.code().value())) {
        failAsTarget(error, target);
    }
    temporary.reset();
    openInPlace();
    writeInPlace(std::exchange(written, {}));
}

// A file written in place that its rewrite leaves unfinished gets its old bytes back.
void FileRewrite::State::putBackOldBytes() noexcept {
    if (!inPlace.open() || !covered || !oldBytes) {
        return;
    }
    const FileSizeSignalIgnored overLimitFails;
    try {
        if (::lseek(inPlace.get(), 0, SEEK_SET) == 0) {
            writeAll(inPlace.get(), *oldBytes, target);
            if (::ftruncate(inPlace.get(), static_cast<off_t>(oldBytes->size())) != 0) {
                // The old bytes are back; what the new ones added beyond them stays.
            }
        }
    } catch (const std::exception&) {
        // The old bytes stay as far as they went back.
    }
}

// Cuts a file written in place to what was written.
void FileRewrite::State::cutToWrittenLength() const {
    const off_t length = ::lseek(inPlace.get(), 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(inPlace.get(), length) != 0) {
        failOn("cannot cut", target, errno);
    }
}

// Data, then the name: the temporary file reaches the disk before it takes the file's place.
void FileRewrite::State::commitReplacement() {
    notify(observe, CommitStep::written);
    temporary->sync();
    notify(observe, CommitStep::synced);
    temporary->close();
    notify(observe, CommitStep::closed);
    temporary->renameTo(target);
}

void FileRewrite::State::commitInPlace() {
    try {
        cutToWrittenLength();
        notify(observe, CommitStep::written);
        syncData(inPlace.get(), target);
        notify(observe, CommitStep::synced);
    } catch (const std::filesystem::filesystem_error&) {
        putBackOldBytes();
        throw;
    }
    committed = true;
    closeDescriptor(inPlace.release(), target);
    notify(observe, CommitStep::closed);
}

void FileRewrite::State::syncFolder() const {
    syncFolderOf(target);
}

FileRewrite::FileRewrite(const std::filesystem::path& target, CommitObserver observe,
                         TemporaryFileHooks hooks, OwnLock lock)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.target = ownFile(target);
    state.observe = std::move(observe);
    state.refuseWhatCannotBeRewritten(lock);
    state.beginReplacement(std::move(hooks));
    notify(state.observe, CommitStep::created);
}

FileRewrite::~FileRewrite() = default;
FileRewrite::FileRewrite(FileRewrite&&) noexcept = default;
FileRewrite& FileRewrite::operator=(FileRewrite&&) noexcept = default;

void FileRewrite::write(std::string_view bytes) {
    State& state = *state_;
    if (!state.temporary) {
        state.writeInPlace(bytes);
        return;
    }
    state.written.append(bytes);
    try {
        state.temporary->write(bytes);
    } catch (const std::filesystem::filesystem_error& error) {
        state.changeToInPlace(error);
    }
}

void FileRewrite::commit() {
    State& state = *state_;
    if (state.temporary) {
        try {
            state.commitReplacement();
        } catch (const std::filesystem::filesystem_error& error) {
            state.changeToInPlace(error);
        }
    }
    if (!state.temporary) {
        state.commitInPlace();
        return;
    }
    state.committed = true;
    notify(state.observe, CommitStep::renamed);
    state.syncFolder();
    notify(state.observe, CommitStep::folderSynced);
}

// The bytes reach the disk under the temporary name before the file takes its own.
void writeNewFile(const std::filesystem::path& target, std::string_view bytes,
                  const TemporaryFileHooks& hooks) {
    try {
        TemporaryFile temporary(target, hooks);
        temporary.write(bytes);
        temporary.sync();
        temporary.close();
        temporary.renameToNew(target);
    } catch (const std::filesystem::filesystem_error& error) {
        failAsTarget(error, target);
    }
    syncFolderOf(target);
}

} // namespace vorna
