#include "console/file_reader.h"

#include "platform/files/descriptor.h"
#include "platform/files/posix_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorna {

struct FileReader::State {
    std::filesystem::path path;
    DescriptorGuard descriptor;
};

// Opened without blocking (a pipe with no writer would hold the open for ever) and refused by
// the type of what was opened. The shared lock taken to see that no other program holds the
// file stays with the reading.
FileReader::FileReader(const std::filesystem::path& path, OwnLock lock)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    state_->descriptor.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!state_->descriptor.open()) {
        const int number = errno;
        failOn("cannot open", path, number == ENOENT && folderMissing(path) ? ENOTDIR : number);
    }
    struct stat info {};
    if (::fstat(state_->descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        failOn("cannot read", path, EACCES);
    }
    if (lock == OwnLock::none && lockedElsewhere(state_->descriptor.get(), LOCK_SH)) {
        failOn("cannot read", path, EWOULDBLOCK);
    }
}

FileReader::~FileReader() = default;
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;

std::size_t FileReader::read(std::span<unsigned char> buffer) {
    for (;;) {
        const ssize_t count = ::read(state_->descriptor.get(), buffer.data(), buffer.size());
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            failOn("cannot read", state_->path, errno);
        }
    }
}

} // namespace vorna
