// The update lock on a POSIX file system: flock on the file itself, the one file that every game
// that may rewrite it can open, whoever its player and whatever the folder's mode, so that the
// games of root and of every player take the same lock. A rewrite that renames a new file over
// the old one leaves a game that waited on the old file holding a lock on a file without its
// name: held, the lock must still be on the file that the name stands for, or it is taken again
// on that one.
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
#include <vector>

namespace vorna {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto lockRetryEvery = std::chrono::milliseconds(2);

// What an update holds open at once: the lock, and the one file read or written under it (the
// reading is closed before the rewrite begins, the rewrite's look at the old file before its new
// file is made, and the new file before its folder is synced).
constexpr int descriptorsOfAnUpdate = 2;

// What one attempt at the lock came to.
enum class LockAttempt {
    held,
    busy,        // another game holds it: try again
    unsupported, // the file system has no such locks
};

LockAttempt tryLock(int descriptor) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        return LockAttempt::held;
    }
    if (errno == EWOULDBLOCK || errno == EINTR) {
        return LockAttempt::busy;
    }
    return LockAttempt::unsupported;
}

// flock has no time limit of its own, so a wait is a bounded series of attempts.
LockAttempt waitForLock(int descriptor, Clock::time_point deadline,
                        const std::filesystem::path& path) {
    LockAttempt attempt = tryLock(descriptor);
    while (attempt == LockAttempt::busy) {
        if (Clock::now() >= deadline) {
            failOn("cannot lock", path, EWOULDBLOCK);
        }
        std::this_thread::sleep_for(lockRetryEvery);
        attempt = tryLock(descriptor);
    }
    return attempt;
}

// The file at `path` itself, never what a link there leads to, and only a regular file: a pipe
// or a device is never opened. Read-only where the player may, else write-only, which the lock
// does not mind; no descriptor where neither can be had.
DescriptorGuard openToLock(const std::filesystem::path& path, struct stat& opened) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
        return DescriptorGuard();
    }
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    DescriptorGuard descriptor(::open(path.c_str(), O_RDONLY | flags));
    if (!descriptor.open() && errno == EACCES) {
        descriptor.reset(::open(path.c_str(), O_WRONLY | flags));
    }
    if (!descriptor.open() || ::fstat(descriptor.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        return DescriptorGuard();
    }
    return descriptor;
}

// True when `path` still names the file that `opened` describes.
bool stillNamed(const std::filesystem::path& path, const struct stat& opened) {
    struct stat named {};
    return ::lstat(path.c_str(), &named) == 0 && sameFile(named, opened);
}

} // namespace

struct UpdateLock::State {
    DescriptorGuard file;
};

UpdateLock::UpdateLock() = default;
UpdateLock::UpdateLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
UpdateLock::~UpdateLock() = default;
UpdateLock::UpdateLock(UpdateLock&&) noexcept = default;
UpdateLock& UpdateLock::operator=(UpdateLock&&) noexcept = default;

struct UpdateReserve::State {
    std::vector<DescriptorGuard> held;
};

UpdateReserve::UpdateReserve() = default;
UpdateReserve::UpdateReserve(std::unique_ptr<State> state) : state_(std::move(state)) {}
UpdateReserve::~UpdateReserve() = default;
UpdateReserve::UpdateReserve(UpdateReserve&&) noexcept = default;
UpdateReserve& UpdateReserve::operator=(UpdateReserve&&) noexcept = default;

// The root folder, which every process can open, stands in for the files of the update.
UpdateReserve reserveForUpdate(int besides) {
    auto state = std::make_unique<UpdateReserve::State>();
    for (int taken = 0; taken < descriptorsOfAnUpdate + besides; ++taken) {
        DescriptorGuard descriptor(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!descriptor.open()) {
            const int number = errno;
            // Given back before the failure is told, which may itself need a descriptor.
            state->held.clear();
            failOn("cannot put by file descriptors", "/", number);
        }
        state->held.push_back(std::move(descriptor));
    }
    state->held.resize(descriptorsOfAnUpdate);
    return UpdateReserve(std::move(state));
}

UpdateLock takeUpdateLock(const std::filesystem::path& target, std::chrono::milliseconds wait) {
    std::filesystem::path file;
    try {
        file = ownFile(target);
    } catch (const std::filesystem::filesystem_error&) {
        // A link that is not followed: its rewrite is refused, and there is nothing to lock.
        return UpdateLock();
    }
    const auto deadline = Clock::now() + wait;
    for (;;) {
        struct stat opened {};
        DescriptorGuard descriptor = openToLock(file, opened);
        if (!descriptor.open() ||
            waitForLock(descriptor.get(), deadline, file) != LockAttempt::held) {
            return UpdateLock();
        }
        if (stillNamed(file, opened)) {
            removeTemporaryLeftovers(target);
            return UpdateLock(
                std::make_unique<UpdateLock::State>(UpdateLock::State{std::move(descriptor)}));
        }
    }
}

} // namespace vorna
