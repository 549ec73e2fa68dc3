#pragma once

// Reading one of the game's files from its start: platform/files implements it for every build
// (the page's folder in memory answers the same calls). Failures throw
// std::filesystem::filesystem_error with the errno value of the cause.

#include "console/update_lock.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>

namespace vorna {

class FileReader {
public:
    // Only a regular file is read: anything else under the name (a folder, a pipe, a device, a
    // socket) is refused at once (EACCES), without waiting for a pipe's writer; a name whose
    // folder is missing fails with ENOTDIR, and one that another program holds locked with
    // EWOULDBLOCK.
    explicit FileReader(const std::filesystem::path& path, OwnLock lock = OwnLock::none);
    ~FileReader();
    FileReader(FileReader&&) noexcept;
    FileReader& operator=(FileReader&&) noexcept;

    // The next bytes of the file into `buffer`, as many as come at once; 0 at its end.
    std::size_t read(std::span<unsigned char> buffer);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vorna
