/*
 * Makes failed POSIX calls into exceptions that carry the errno value, thrown by failOn. The two
 * guard classes save the signal state when made and put it back when destroyed, also while an
 * exception unwinds. A path passed beside a descriptor serves only to name the file in the error.
 * ownFile walks a chain of links one by one, so that it can check the owner at each step.
 */
#include "platform/files/posix_files.h"

#include <cerrno>
#include <pthread.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace vorna {

void failOn(const char* what, const std::filesystem::path& path, int number) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(number, std::generic_category()));
}

// The signal's action belongs to the whole process, so guards that overlap must end in reverse
// order; otherwise the last to end puts SIG_IGN back.
FileSizeSignalIgnored::FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous_);
}

FileSizeSignalIgnored::~FileSizeSignalIgnored() {
    ::sigaction(SIGXFSZ, &previous_, nullptr);
}

// Only the calling thread's mask changes. A guard made inside another saves a mask that already
// blocks the signals, so its end leaves them blocked.
SignalsHeld::SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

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
            failOn("cannot write", path, errno);
        }
        if (count == 0) {
            failOn("cannot write", path, ENOSPC);
        }
        // A write may store only a part: with 4 of 10 bytes stored, the next pass offers the
        // remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void syncData(int descriptor, const std::filesystem::path& path) {
    if (::fsync(descriptor) != 0) {
        failOn("cannot sync", path, errno);
    }
}

void closeDescriptor(int descriptor, const std::filesystem::path& path) {
    if (::close(descriptor) != 0) {
        failOn("cannot close", path, errno);
    }
}

// Inode numbers are unique only within one device.
bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? "." : folder;
}

bool folderMissing(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        return false;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

std::filesystem::path ownFile(const std::filesystem::path& target) {
    constexpr int mostLinks = 40;
    const uid_t player = ::geteuid();
    std::filesystem::path current = target;
    // Pass 0 looks at the target itself, so a chain of 40 links still reaches its file on pass 40;
    // a longer one, or a circle, ends in ELOOP.
    for (int links = 0; links <= mostLinks; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            return target;
        }
        if (!S_ISLNK(info.st_mode)) {
            // A file named directly is returned whoever owns it; the owner counts only once a link
            // was followed.
            if (links > 0 && info.st_uid != player) {
                failOn("cannot write through a link to", current, EACCES);
            }
            return current;
        }
        if (info.st_uid != player) {
            failOn("cannot follow", current, EACCES);
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) {
            return target;
        }
        // A relative link starts from the link's own folder; an absolute one replaces it.
        current = current.parent_path() / next;
    }
    failOn("cannot follow", target, ELOOP);
}

// The lock belongs to the open, not the process, so a second open in this same program can
// conflict too.
bool lockedElsewhere(int descriptor, int operation) {
    return ::flock(descriptor, operation | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

} // namespace vorna
