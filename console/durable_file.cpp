#include "console/durable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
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

void writeAll(int descriptor, std::string_view bytes, const std::filesystem::path& path) {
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

// Removes the temporary files of `target`'s rewrites that a game killed while rewriting left
// behind. Only under the update lock: no other game can be writing one then.
void removeLeftovers(const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::directory_iterator entry(target.parent_path(), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::error_code typeError;
        if (isTemporaryNameOf(entry->path().filename().string(), target) &&
            entry->symlink_status(typeError).type() == std::filesystem::file_type::regular) {
            ::unlink(entry->path().c_str());
        }
    }
}

// The file that a name stands for: links followed to the real file, which is the one to
// replace; a name that leads nowhere stays as it is and fails where it is used.
std::filesystem::path followLinks(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? path : real;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? "." : folder;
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

} // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& target, TemporaryFileHooks hooks)
    : hooks_(std::move(hooks)) {
    std::mt19937 random(std::random_device{}());
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::filesystem::path candidate = temporaryName(target, random);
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
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        fail("cannot rename to", target, errno);
    }
    tell(hooks_.gone, std::exchange(path_, {}));
}

struct FileRewrite::State {
    std::filesystem::path target;
    CommitObserver observe;
    std::optional<TemporaryFile> temporary; // writing by replacement
    DescriptorGuard inPlace;                // writing over the file itself

    int descriptor() const { return temporary ? temporary->descriptor() : inPlace.get(); }

    // Not emptied here: the new bytes go over the old ones and the file is cut to their length
    // at commit.
    void openInPlace() {
        inPlace.reset(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (inPlace.get() < 0) {
            fail("cannot open", target, errno);
        }
        struct stat info {};
        if (::fstat(inPlace.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            fail("cannot write over", target, EACCES);
        }
    }

    // Cuts a file written in place to what was written.
    void cutToWrittenLength() const {
        const off_t length = ::lseek(inPlace.get(), 0, SEEK_CUR);
        if (length < 0 || ::ftruncate(inPlace.get(), length) != 0) {
            fail("cannot cut", target, errno);
        }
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
    state.target = followLinks(target);
    state.observe = std::move(observe);
    struct stat info {};
    std::optional<struct stat> old;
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
        old = info;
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
        // A folder that refuses a new file beside an existing one leaves that file to be
        // written in place.
        const int number = error.code().value();
        if (!old || (number != EACCES && number != EPERM)) {
            throw;
        }
    }
    if (state.temporary && old) {
        keepOwnership(state.temporary->descriptor(), *old);
    } else if (!state.temporary) {
        state.openInPlace();
    }
    notify(state.observe, CommitStep::created);
}

FileRewrite::~FileRewrite() = default;
FileRewrite::FileRewrite(FileRewrite&&) noexcept = default;
FileRewrite& FileRewrite::operator=(FileRewrite&&) noexcept = default;

void FileRewrite::write(std::string_view bytes) {
    if (state_->temporary) {
        state_->temporary->write(bytes);
    } else {
        writeAll(state_->inPlace.get(), bytes, state_->target);
    }
}

void FileRewrite::commit() {
    State& state = *state_;
    if (!state.temporary) {
        state.cutToWrittenLength();
    }
    notify(state.observe, CommitStep::written);
    syncData(state.descriptor(), state.target);
    notify(state.observe, CommitStep::synced);
    if (state.temporary) {
        state.temporary->close();
    } else {
        closeDescriptor(state.inPlace.release(), state.target);
    }
    notify(state.observe, CommitStep::closed);
    if (!state.temporary) {
        return;
    }
    state.temporary->renameTo(state.target);
    notify(state.observe, CommitStep::renamed);
    state.syncFolder();
    notify(state.observe, CommitStep::folderSynced);
}

UpdateLock::~UpdateLock() {
    if (handle_ >= 0) {
        ::close(handle_);
    }
}

UpdateLock takeUpdateLock(const std::filesystem::path& target, std::chrono::milliseconds wait) {
    constexpr auto retryEvery = std::chrono::milliseconds(2);
    const std::filesystem::path real = followLinks(target);
    const std::filesystem::path folder = folderOf(real);
    // A folder that cannot be read cannot be locked either.
    DescriptorGuard descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.get() < 0) {
        return UpdateLock(-1);
    }
    // flock has no time limit of its own, so the wait is a bounded series of attempts.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return UpdateLock(-1);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            fail("cannot lock", folder, EWOULDBLOCK);
        }
        std::this_thread::sleep_for(retryEvery);
    }
    removeLeftovers(real);
    return UpdateLock(descriptor.release());
}

} // namespace vorna
