#pragma once

#include "console/durable_file.h"
#include "platform/files/descriptor.h"

#include <filesystem>
#include <string_view>

namespace vorna {

// A new file beside `target` that is to take its name: ".<name>.XXXXXX", six letters or digits
// at random, made exclusively with mode 0666 so that the umask decides. Removed when destroyed,
// unless renamed into place before. Failures throw std::filesystem::filesystem_error naming
// the temporary file, except the rename's, which names `target`.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target, TemporaryFileHooks hooks = {});
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int descriptor() const { return descriptor_.get(); }
    const std::filesystem::path& path() const { return path_; }

    // All of `bytes`, or a failure.
    void write(std::string_view bytes);
    void sync();
    void close();
    // Replaces whatever stands at `target` (a link itself, not what it leads to).
    void renameTo(const std::filesystem::path& target);
    // Takes the name `target` only where nothing has it; fails with EEXIST otherwise.
    void renameToNew(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    DescriptorGuard descriptor_;
    TemporaryFileHooks hooks_;
};

// Removes what games killed while writing `target` left beside it: the player's own regular
// files under its temporary names, in its own folder, and nothing else. Only under an update
// lock that every writer of that folder takes, when no other game can be writing one.
void removeTemporaryLeftovers(const std::filesystem::path& target);

} // namespace vorna
