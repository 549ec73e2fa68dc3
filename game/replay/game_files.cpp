#include "game/replay/game_files.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vorna {

namespace {

// FNV-1a over 64 bits: small, the same on every platform, and plenty to tell files apart that
// were not made to look alike.
class Digest {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            add(static_cast<std::uint8_t>(c));
        }
    }
    void add(std::uint8_t byte) {
        value_ ^= byte;
        value_ *= prime;
    }
    void addLength(std::uint64_t length) {
        for (int shift = 0; shift < 64; shift += 8) {
            add(static_cast<std::uint8_t>(length >> shift));
        }
    }
    std::string text() const {
        std::array<char, 17> digits{};
        std::snprintf(digits.data(), digits.size(), "%016llx",
                      static_cast<unsigned long long>(value_));
        return digits.data();
    }

private:
    static constexpr std::uint64_t prime = 0x100000001b3ULL;
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

void fail(const char* what, const std::filesystem::path& path, int number) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(number, std::generic_category()));
}

void writeWhole(const std::filesystem::path& path, std::string_view bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        fail("cannot write", path, errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            const int number = errno;
            ::close(descriptor);
            fail("cannot write", path, number);
        }
        done += static_cast<std::size_t>(count);
    }
    if (::close(descriptor) != 0) {
        fail("cannot write", path, errno);
    }
}

} // namespace

FileState fileStateIn(const std::filesystem::path& folder, std::string_view name) {
    const std::filesystem::path path = folder / name;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileState{}
                                                   : FileState{FileState::Kind::unreadable, {}};
    }
    struct stat info {};
    FileState state{FileState::Kind::unreadable, {}};
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string bytes;
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                if (count == 0) {
                    state = FileState::readableWith(std::move(bytes));
                }
                break;
            }
            bytes.append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
    ::close(descriptor);
    return state;
}

GameFiles GameFiles::readFrom(const std::filesystem::path& folder) {
    GameFiles files;
    for (std::size_t i = 0; i < gameFileNames.size(); ++i) {
        files.files[i] = fileStateIn(folder, gameFileNames[i]);
    }
    return files;
}

std::string GameFiles::digest() const {
    Digest digest;
    for (std::size_t i = 0; i < gameFileNames.size(); ++i) {
        digest.add(gameFileNames[i]);
        digest.add(std::uint8_t{0});
        digest.add(static_cast<std::uint8_t>(files[i].kind));
        digest.addLength(files[i].bytes.size());
        digest.add(files[i].bytes);
    }
    return digest.text();
}

void GameFiles::writeTo(const std::filesystem::path& folder) const {
    for (std::size_t i = 0; i < gameFileNames.size(); ++i) {
        putFileState(folder / gameFileNames[i], files[i]);
    }
}

void putFileState(const std::filesystem::path& path, const FileState& state) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        fail("cannot remove", path, error.value());
    }
    switch (state.kind) {
    case FileState::Kind::missing:
        return;
    case FileState::Kind::unreadable:
        if (::mkdir(path.c_str(), 0700) != 0) {
            fail("cannot make", path, errno);
        }
        return;
    case FileState::Kind::readable:
        writeWhole(path, state.bytes);
        return;
    }
}

} // namespace vorna
