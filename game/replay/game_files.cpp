/*
 * Reads named files of a folder into `FileState` values, sums them up in one digest and puts such
 * states back on disk. `fileStateIn` turns what it finds into one of three kinds, and
 * `putFileState` makes the same kind again at a path. `GameFiles` runs both over `gameFileNames`,
 * whose index also picks the entry in `files`, so the order of the names decides the digest. Apart
 * from missing and unreadable files, which are states, failures leave as `filesystem_error`.
 */
#include "game/replay/game_files.h"

#include "console/file_reader.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <system_error>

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
    // FNV-1a mixes the byte in before it multiplies; the other order would give other digests, and
    // stored ones would no longer match.
    void add(std::uint8_t byte) {
        value_ ^= byte;
        value_ *= prime;
    }
    // Takes the lowest byte first by shifting, so the machine's own byte order does not reach the
    // digest.
    void addLength(std::uint64_t length) {
        for (int shift = 0; shift < 64; shift += 8) {
            add(static_cast<std::uint8_t>(length >> shift));
        }
    }
    std::string text() const {
        std::array<char, 17> digits{};
        // Sixteen digits and the closing zero fill the 17 characters; leading zeros are kept, so
        // the text has a fixed length.
        std::snprintf(digits.data(), digits.size(), "%016llx",
                      static_cast<unsigned long long>(value_));
        return digits.data();
    }

private:
    static constexpr std::uint64_t prime = 0x100000001b3ULL;
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int number) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(number, std::generic_category()));
}

} // namespace

FileState fileStateIn(const std::filesystem::path& folder, std::string_view name, OwnLock lock) {
    try {
        FileReader reader(folder / name, lock);
        std::string bytes;
        std::array<unsigned char, 4096> buffer{};
        while (const std::size_t count = reader.read(buffer)) {
            bytes.append(reinterpret_cast<const char*>(buffer.data()), count);
        }
        return FileState::readableWith(std::move(bytes));
    } catch (const std::filesystem::filesystem_error& error) {
        const int number = error.code().value();
        // Only a name that leads nowhere counts as missing; any other error number, such as a
        // refused permission, means that something is there but cannot be read.
        return number == ENOENT || number == ENOTDIR ? FileState{}
                                                     : FileState{FileState::Kind::unreadable, {}};
    }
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
        // The length goes in ahead of the bytes, so that bytes moved from the end of one file to
        // the start of the next change the digest.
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
    // Clears a folder left by an unreadable state as well as a file; a path where nothing stands
    // is no error.
    std::filesystem::remove_all(path, error);
    if (error) {
        fail("cannot remove", path, error.value());
    }
    switch (state.kind) {
    case FileState::Kind::missing:
        return;
    case FileState::Kind::unreadable:
        // A folder under the file's name cannot be read as a regular file, so `fileStateIn` finds
        // it unreadable again.
        if (::mkdir(path.c_str(), 0700) != 0) {
            fail("cannot make", path, errno);
        }
        return;
    case FileState::Kind::readable:
        // The replay's own folder needs no durable rewrite: it goes with the replay.
        if (!(std::ofstream(path, std::ios::binary) << state.bytes)) {
            // The stream gives no error number of its own, so a general input/output error is
            // reported.
            fail("cannot write", path, EIO);
        }
        return;
    }
}

} // namespace vorna
