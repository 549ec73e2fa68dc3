#include "console/durable_file.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vorna {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int number) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(number, std::generic_category()));
}

// Closes a descriptor on every way out unless released.
class DescriptorGuard {
public:
    explicit DescriptorGuard(int descriptor = -1) : descriptor_(descriptor) {}
    ~DescriptorGuard() { reset(-1); }
    DescriptorGuard(const DescriptorGuard&) = delete;
    DescriptorGuard& operator=(const DescriptorGuard&) = delete;
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }
    void reset(int descriptor) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }

private:
    int descriptor_;
};

// A write over the file-size limit fails (EFBIG) as a full disk does, instead of ending the
// process: the limit's signal is ignored while the game writes a file or gives one its old
// length back.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &previous_);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

// Signals wait while a file is made or given up and the hooks hear of it, so that a signal
// ending the process finds the file either marked for removal or not there at all.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// A full disk, a full quota or the file-size limit: the bytes found no room.
bool lacksRoom(int number) {
    return number == ENOSPC || number == EDQUOT || number == EFBIG;
}

void writeAll(int descriptor, std::string_view bytes, const std::filesystem::path& path) {
    const FileSizeSignalIgnored overLimitFails;
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail("cannot write", path, errno);
        }
        // A write that stores nothing has found no room.
        if (count == 0) {
            fail("cannot write", path, ENOSPC);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void syncData(int descriptor, const std::filesystem::path& path) {
    if (::fsync(descriptor) != 0) {
        fail("cannot sync", path, errno);
    }
}

// The descriptor is given up whether or not the close succeeds.
void closeDescriptor(int descriptor, const std::filesystem::path& path) {
    if (::close(descriptor) != 0) {
        fail("cannot close", path, errno);
    }
}

constexpr std::string_view temporaryLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temporarySuffixLength = 6;

std::string temporaryPrefix(const std::filesystem::path& target) {
    return '.' + target.filename().string() + '.';
}

std::filesystem::path temporaryName(const std::filesystem::path& target, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick(0, temporaryLetters.size() - 1);
    std::string name = temporaryPrefix(target);
    for (std::size_t i = 0; i < temporarySuffixLength; ++i) {
        name += temporaryLetters[pick(random)];
    }
    return target.parent_path() / name;
}

bool isTemporaryNameOf(const std::string& name, const std::filesystem::path& target) {
    const std::string prefix = temporaryPrefix(target);
    return name.size() == prefix.size() + temporarySuffixLength && name.starts_with(prefix) &&
           name.find_first_not_of(temporaryLetters, prefix.size()) == std::string::npos;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? "." : folder;
}

// The file that a rewrite of `target` replaces: the name itself, or where links lead while
// each link on the way is the player's and so is the file at its end. A link that someone else
// made, or one that leads to someone else's file, is refused (EACCES), as the kernel's
// protected links refuse them in shared folders. A player's link that leads nowhere is
// replaced itself.
std::filesystem::path ownFile(const std::filesystem::path& target) {
    constexpr int mostLinks = 40;
    const uid_t player = ::geteuid();
    std::filesystem::path current = target;
    for (int links = 0; links <= mostLinks; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            return target;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (links > 0 && info.st_uid != player) {
                fail("cannot write through a link to", current, EACCES);
            }
            return current;
        }
        if (info.st_uid != player) {
            fail("cannot follow", current, EACCES);
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) {
            return target;
        }
        // A relative link starts from the link's own folder; an absolute one replaces it.
        current = current.parent_path() / next;
    }
    fail("cannot follow", target, ELOOP);
}

// Another program holding a lock on the file refuses it.
bool lockedElsewhere(int descriptor, int operation) {
    return ::flock(descriptor, operation | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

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

void tell(const std::function<void(const std::filesystem::path&)>& hook,
          const std::filesystem::path& path) {
    if (hook) {
        hook(path);
    }
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& target, TemporaryFileHooks hooks)
    : hooks_(std::move(hooks)) {
    std::mt19937 random(std::random_device{}());
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::filesystem::path candidate = temporaryName(target, random);
        const SignalsHeld held;
        // O_EXCL never follows a link planted under the name.
        descriptor_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            path_ = candidate;
            tell(hooks_.made, path_);
            return;
        }
        if (errno != EEXIST) {
            fail("cannot create", candidate, errno);
        }
    }
    fail("cannot create a temporary file for", target, EEXIST);
}

TemporaryFile::~TemporaryFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    if (!path_.empty()) {
        const SignalsHeld held;
        ::unlink(path_.c_str());
        tell(hooks_.gone, path_);
    }
}

void TemporaryFile::write(std::string_view bytes) {
    writeAll(descriptor_, bytes, path_);
}

void TemporaryFile::sync() {
    syncData(descriptor_, path_);
}

void TemporaryFile::close() {
    closeDescriptor(std::exchange(descriptor_, -1), path_);
}

void TemporaryFile::renameTo(const std::filesystem::path& target) {
    const SignalsHeld held;
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        fail("cannot rename to", target, errno);
    }
    tell(hooks_.gone, std::exchange(path_, {}));
}

void removeTemporaryLeftovers(const std::filesystem::path& target) {
    const uid_t player = ::geteuid();
    std::error_code error;
    std::filesystem::directory_iterator entry(folderOf(target), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        struct stat info {};
        if (isTemporaryNameOf(entry->path().filename().string(), target) &&
            ::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == player) {
            ::unlink(entry->path().c_str());
        }
    }
}

namespace {

// The old bytes of a file written in place are kept, to be put back if the rewrite fails, up
// to this size; a larger file is written over without a way back.
constexpr off_t mostBytesKept = 1 << 20;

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

    // Not emptied here: the new bytes go over the old ones and the file is cut to their length
    // at commit. Opened for reading too, to keep the old bytes; a file that the player may
    // write but not read is written over without them.
    void openInPlace() {
        constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        inPlace.reset(::open(target.c_str(), O_RDWR | flags));
        if (inPlace.get() < 0 && errno == EACCES) {
            inPlace.reset(::open(target.c_str(), O_WRONLY | flags));
        }
        if (inPlace.get() < 0) {
            fail("cannot open", target, errno);
        }
        struct stat info {};
        if (::fstat(inPlace.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            (old && !sameFile(info, *old))) {
            fail("cannot write over", target, EACCES);
        }
        if (info.st_size <= mostBytesKept) {
            keepOldBytes(info.st_size);
        }
    }

    void keepOldBytes(off_t size) {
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

    void writeInPlace(std::string_view bytes) {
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
    void changeToInPlace(const std::filesystem::filesystem_error& error) {
        if (!old || !lacksRoom(error.code().value())) {
            throw error;
        }
        temporary.reset();
        openInPlace();
        writeInPlace(std::exchange(written, {}));
    }

    // A file written in place that its rewrite leaves unfinished gets its old bytes back.
    void putBackOldBytes() noexcept {
        if (inPlace.get() < 0 || !covered || !oldBytes) {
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
    void cutToWrittenLength() const {
        const off_t length = ::lseek(inPlace.get(), 0, SEEK_CUR);
        if (length < 0 || ::ftruncate(inPlace.get(), length) != 0) {
            fail("cannot cut", target, errno);
        }
    }

    void commitInPlace() {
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

    void syncFolder() const {
        const std::filesystem::path folder = folderOf(target);
        const DescriptorGuard folderDescriptor(
            ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Some file systems cannot sync a folder (EINVAL); the rename itself has been done.
        if (folderDescriptor.get() >= 0 && ::fsync(folderDescriptor.get()) != 0 &&
            errno != EINVAL) {
            fail("cannot sync", folder, errno);
        }
    }
};

FileRewrite::FileRewrite(const std::filesystem::path& target, CommitObserver observe,
                         TemporaryFileHooks hooks)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.target = ownFile(target);
    state.observe = std::move(observe);
    struct stat info {};
    if (::stat(state.target.c_str(), &info) == 0) {
        // Refused here as writing in place would refuse it, before anything is created.
        if (!S_ISREG(info.st_mode) || ::access(state.target.c_str(), W_OK) != 0) {
            fail("cannot write", state.target, EACCES);
        }
        const DescriptorGuard existing(
            ::open(state.target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (existing.get() >= 0 && lockedElsewhere(existing.get(), LOCK_EX)) {
            fail("cannot write", state.target, EWOULDBLOCK);
        }
        state.old = info;
    } else {
        const int statError = errno;
        const std::filesystem::path folder = state.target.parent_path();
        std::error_code ignored;
        if (statError == ENOTDIR ||
            (!folder.empty() && !std::filesystem::is_directory(folder, ignored))) {
            fail("cannot write", state.target, ENOTDIR);
        }
    }
    try {
        state.temporary.emplace(state.target, std::move(hooks));
    } catch (const std::filesystem::filesystem_error& error) {
        // A folder that refuses a new file beside an existing one, or has no room for one,
        // leaves that file to be written in place.
        const int number = error.code().value();
        if (!state.old || (number != EACCES && number != EPERM && !lacksRoom(number))) {
            throw;
        }
    }
    if (state.temporary && state.old) {
        keepOwnership(state.temporary->descriptor(), *state.old);
    } else if (!state.temporary) {
        state.openInPlace();
    }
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
            notify(state.observe, CommitStep::written);
            state.temporary->sync();
            notify(state.observe, CommitStep::synced);
            state.temporary->close();
            notify(state.observe, CommitStep::closed);
            state.temporary->renameTo(state.target);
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

// The lock of one file's updates: a lock file of its own beside the file, which can be made
// wherever the game can make a file, even in a folder it cannot list; in a folder that takes no
// new file, the folder itself where it can be opened. One descriptor either way.
struct UpdateLock::State {
    std::filesystem::path lockPath;
    TemporaryFileHooks hooks;
    DescriptorGuard lockFile;
    DescriptorGuard folder;
    bool removesLockFile = false; // the player's own, which goes when the lock is let go

    // The lock file goes before it is let go, so that a game waiting on it finds that its name
    // is free or stands for the next holder's file.
    ~State() {
        if (removesLockFile) {
            const SignalsHeld held;
            ::unlink(lockPath.c_str());
            tell(hooks.gone, lockPath);
        }
    }

    bool holdsAny() const { return lockFile.get() >= 0 || folder.get() >= 0; }

    void takeLockFile(std::chrono::steady_clock::time_point deadline);
    void takeFolder(const std::filesystem::path& path,
                    std::chrono::steady_clock::time_point deadline);
};

namespace {

constexpr auto lockRetryEvery = std::chrono::milliseconds(2);

// Tries to lock `descriptor` at once, with the signals held so that the lock and what the
// caller does with it when it holds come together. True when held; false when another holds
// it; nothing where the file system has no such locks.
template <typename OnHeld> std::optional<bool> tryLock(int descriptor, const OnHeld& onHeld) {
    const SignalsHeld held;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        onHeld();
        return true;
    }
    if (errno == EWOULDBLOCK || errno == EINTR) {
        return false;
    }
    return std::nullopt;
}

void waitForTurn(std::chrono::steady_clock::time_point deadline,
                 const std::filesystem::path& path) {
    if (std::chrono::steady_clock::now() >= deadline) {
        fail("cannot lock", path, EWOULDBLOCK);
    }
    std::this_thread::sleep_for(lockRetryEvery);
}

} // namespace

// flock has no time limit of its own, so a wait is a bounded series of attempts.
void UpdateLock::State::takeLockFile(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        DescriptorGuard descriptor;
        struct stat opened {};
        // A holder before this one may have removed the file, and the next made a new one,
        // while this game waited on the old: held, the file must still be the one the name
        // stands for.
        bool current = false;
        const auto hold = [&] {
            struct stat named {};
            current = ::lstat(lockPath.c_str(), &named) == 0 && sameFile(named, opened);
            removesLockFile = current && opened.st_uid == ::geteuid();
            if (removesLockFile) {
                tell(hooks.made, lockPath);
            }
        };
        std::optional<bool> locked;
        {
            // Made, and at once locked and marked where no other game holds it, with the
            // signals held: a signal never leaves a lock file that nobody holds.
            const SignalsHeld held;
            descriptor.reset(::open(
                lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
            if (descriptor.get() < 0 || ::fstat(descriptor.get(), &opened) != 0 ||
                !S_ISREG(opened.st_mode)) {
                return;
            }
            locked = tryLock(descriptor.get(), hold);
        }
        while (locked == false) {
            waitForTurn(deadline, lockPath);
            locked = tryLock(descriptor.get(), hold);
        }
        if (!locked) {
            return;
        }
        if (current) {
            lockFile.reset(descriptor.release());
            return;
        }
    }
}

void UpdateLock::State::takeFolder(const std::filesystem::path& path,
                                   std::chrono::steady_clock::time_point deadline) {
    // A folder that cannot be read cannot be locked either.
    DescriptorGuard descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.get() < 0) {
        return;
    }
    std::optional<bool> locked = tryLock(descriptor.get(), [] {});
    while (locked == false) {
        waitForTurn(deadline, path);
        locked = tryLock(descriptor.get(), [] {});
    }
    if (locked) {
        folder.reset(descriptor.release());
    }
}

UpdateLock::UpdateLock() = default;
UpdateLock::UpdateLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
UpdateLock::~UpdateLock() = default;
UpdateLock::UpdateLock(UpdateLock&&) noexcept = default;
UpdateLock& UpdateLock::operator=(UpdateLock&&) noexcept = default;

UpdateLock takeUpdateLock(const std::filesystem::path& target, std::chrono::milliseconds wait,
                          const TemporaryFileHooks& hooks) {
    std::filesystem::path file = target;
    try {
        file = ownFile(target);
    } catch (const std::filesystem::filesystem_error&) {
        // A link that is not followed: its rewrite is refused, and the lock stays beside it.
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto state = std::make_unique<UpdateLock::State>();
    state->lockPath = file.parent_path() / ('.' + file.filename().string() + ".lock");
    state->hooks = hooks;
    state->takeLockFile(deadline);
    if (state->lockFile.get() < 0) {
        state->takeFolder(folderOf(file), deadline);
    }
    if (!state->holdsAny()) {
        return UpdateLock();
    }
    removeTemporaryLeftovers(target);
    return UpdateLock(std::move(state));
}

} // namespace vorna
