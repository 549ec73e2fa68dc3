/*
 * Makes a randomly named file in the target's folder, lets the caller fill it and then moves it to
 * its final name. A path_ that is not empty means the file still has to be removed: the
 * constructor sets it, a successful rename empties it, and the destructor unlinks whatever it
 * still names. The hooks hear of the making and the going while signals are held. Leftovers are
 * recognised by the same prefix, letters and suffix length that made the names.
 */
#include "platform/files/temporary_file.h"

#include "platform/files/posix_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vorna {

namespace {

constexpr std::string_view temporaryLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temporarySuffixLength = 6;

std::string temporaryPrefix(const std::filesystem::path& target) {
    return '.' + target.filename().string() + '.';
}

// For "save.dat" this gives a name such as ".save.dat.aB3x9Z". The distribution includes its upper
// bound, hence size() - 1: indexes 0 to 61 for 62 letters.
std::filesystem::path temporaryName(const std::filesystem::path& target, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick(0, temporaryLetters.size() - 1);
    std::string name = temporaryPrefix(target);
    for (std::size_t i = 0; i < temporarySuffixLength; ++i) {
        name += temporaryLetters[pick(random)];
    }
    return target.parent_path() / name;
}

// The exact length keeps other targets' files out: for "a" a name has 3 + 6 = 9 characters, so
// ".a.b.AbCdEf", made for "a.b", does not match with its 11.
bool isTemporaryNameOf(const std::string& name, const std::filesystem::path& target) {
    const std::string prefix = temporaryPrefix(target);
    return name.size() == prefix.size() + temporarySuffixLength && name.starts_with(prefix) &&
           name.find_first_not_of(temporaryLetters, prefix.size()) == std::string::npos;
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
        descriptor_.reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (descriptor_.open()) {
            path_ = candidate;
            hooks_.tellMade(path_);
            return;
        }
        // Only a name already taken is worth another draw; other errors would come back with each
        // new name.
        if (errno != EEXIST) {
            failOn("cannot create", candidate, errno);
        }
    }
    failOn("cannot create a temporary file for", target, EEXIST);
}

TemporaryFile::~TemporaryFile() {
    descriptor_.reset();
    if (!path_.empty()) {
        const SignalsHeld held;
        ::unlink(path_.c_str());
        hooks_.tellGone(path_);
    }
}

void TemporaryFile::write(std::string_view bytes) {
    writeAll(descriptor_.get(), bytes, path_);
}

void TemporaryFile::sync() {
    syncData(descriptor_.get(), path_);
}

// The guard gives up the descriptor first, so that the destructor does not close a number that may
// by then belong to another file.
void TemporaryFile::close() {
    closeDescriptor(descriptor_.release(), path_);
}

void TemporaryFile::renameTo(const std::filesystem::path& target) {
    const SignalsHeld held;
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        // path_ is still set here, so the destructor removes the file after a failed rename.
        failOn("cannot rename to", target, errno);
    }
    hooks_.tellGone(std::exchange(path_, {}));
}

void TemporaryFile::renameToNew(const std::filesystem::path& target) {
    const SignalsHeld held;
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system that cannot rename so still gives the file a second name only where
        // the name is free; the temporary one then goes.
        if ((errno != EINVAL && errno != ENOSYS) || ::link(path_.c_str(), target.c_str()) != 0) {
            // errno comes from the last call that failed: EEXIST from renameat2 skips the link
            // attempt, otherwise it is link's own.
            failOn("cannot rename to", target, errno);
        }
        ::unlink(path_.c_str());
    }
    hooks_.tellGone(std::exchange(path_, {}));
}

void removeTemporaryLeftovers(const std::filesystem::path& target) {
    const uid_t player = ::geteuid();
    std::error_code error;
    std::filesystem::directory_iterator entry(folderOf(target), error);
    // An error ends the loop quietly, so a folder that cannot be read just keeps its leftovers.
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        struct stat info {};
        if (isTemporaryNameOf(entry->path().filename().string(), target) &&
            ::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == player) {
            ::unlink(entry->path().c_str());
        }
    }
}

} // namespace vorna
