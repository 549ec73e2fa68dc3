// The update lock on a POSIX file system: flock on a lock file of its own beside the file, which
// can be made wherever the game can make a file, even in a folder it cannot list; in a folder
// that takes no new file, on the folder itself where it can be opened. One descriptor either way.
#include "console/update_lock.h"

#include "platform/files/descriptor.h"
#include "platform/files/posix_files.h"
#include "platform/files/temporary_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vorna {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto lockRetryEvery = std::chrono::milliseconds(2);

// What one attempt at a lock came to.
enum class LockAttempt {
    held,
    busy,        // another holds it: try again
    unsupported, // the file system has no such locks
};

// Tries to lock `descriptor` at once, with the signals held so that the lock and what the
// caller does with it when it holds come together.
template <typename OnHeld> LockAttempt tryLock(int descriptor, const OnHeld& onHeld) {
    const SignalsHeld held;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        onHeld();
        return LockAttempt::held;
    }
    if (errno == EWOULDBLOCK || errno == EINTR) {
        return LockAttempt::busy;
    }
    return LockAttempt::unsupported;
}

// flock has no time limit of its own, so a wait is a bounded series of attempts.
template <typename OnHeld>
LockAttempt waitForLock(int descriptor, LockAttempt first, Clock::time_point deadline,
                        const std::filesystem::path& path, const OnHeld& onHeld) {
    LockAttempt attempt = first;
    while (attempt == LockAttempt::busy) {
        if (Clock::now() >= deadline) {
            failOn("cannot lock", path, EWOULDBLOCK);
        }
        std::this_thread::sleep_for(lockRetryEvery);
        attempt = tryLock(descriptor, onHeld);
    }
    return attempt;
}

} // namespace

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
            hooks.tellGone(lockPath);
        }
    }

    bool holdsAny() const { return lockFile.open() || folder.open(); }

    void takeLockFile(Clock::time_point deadline);
    void takeFolder(const std::filesystem::path& path, Clock::time_point deadline);
};

void UpdateLock::State::takeLockFile(Clock::time_point deadline) {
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
                hooks.tellMade(lockPath);
            }
        };
        LockAttempt attempt = LockAttempt::unsupported;
        {
            // Made, and at once locked and marked where no other game holds it, with the
            // signals held: a signal never leaves a lock file that nobody holds.
            const SignalsHeld held;
            descriptor.reset(::open(
                lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
            if (!descriptor.open() || ::fstat(descriptor.get(), &opened) != 0 ||
                !S_ISREG(opened.st_mode)) {
                return;
            }
            attempt = tryLock(descriptor.get(), hold);
        }
        if (waitForLock(descriptor.get(), attempt, deadline, lockPath, hold) != LockAttempt::held) {
            return;
        }
        if (current) {
            lockFile = std::move(descriptor);
            return;
        }
    }
}

void UpdateLock::State::takeFolder(const std::filesystem::path& path, Clock::time_point deadline) {
    // A folder that cannot be read cannot be locked either.
    DescriptorGuard descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.open()) {
        return;
    }
    const auto nothingMore = [] {};
    const LockAttempt first = tryLock(descriptor.get(), nothingMore);
    if (waitForLock(descriptor.get(), first, deadline, path, nothingMore) == LockAttempt::held) {
        folder = std::move(descriptor);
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
    const auto deadline = Clock::now() + wait;
    auto state = std::make_unique<UpdateLock::State>();
    state->lockPath = file.parent_path() / ('.' + file.filename().string() + ".lock");
    state->hooks = hooks;
    state->takeLockFile(deadline);
    if (!state->lockFile.open()) {
        state->takeFolder(folderOf(file), deadline);
    }
    if (!state->holdsAny()) {
        return UpdateLock();
    }
    removeTemporaryLeftovers(target);
    return UpdateLock(std::move(state));
}

} // namespace vorna
