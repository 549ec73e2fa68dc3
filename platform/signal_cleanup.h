#pragma once

#include <filesystem>

namespace vorna {

// Files that a signal ending the process removes on its way out: the temporary file of a
// rewrite in progress, which would otherwise stay behind. The terminal's signal handler calls
// removeMarkedFiles; a handler reaches no object, so the names live in this module's own
// storage (a few at a time; a name that finds no room, or is too long, is not marked).

void markForRemovalOnSignal(const std::filesystem::path& path);
// Takes the mark off again once the file has been renamed into place or removed.
void unmarkForRemovalOnSignal(const std::filesystem::path& path);

// Removes every marked file. Safe in a signal handler.
void removeMarkedFiles();

} // namespace vorna
