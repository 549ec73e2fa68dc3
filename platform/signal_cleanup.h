#pragma once

#include <filesystem>

namespace vorna {

// Files and folders that a signal ending the process removes on its way out: the temporary file
// of a rewrite in progress, the folder a replay plays in, which would otherwise stay behind. A
// handler reaches no object, so the names live in this module's own storage (a few at a time; a
// name that finds no room, or is too long, is not marked).

void markForRemovalOnSignal(const std::filesystem::path& path);
// A folder of the program's own, removed with the files in it. Only files directly in it go: a
// folder inside it stays, and so does the folder then.
void markFolderForRemovalOnSignal(const std::filesystem::path& folder);
// Takes the mark off again once the file has been renamed into place or removed, or the folder
// removed.
void unmarkForRemovalOnSignal(const std::filesystem::path& path);

// Removes every marked file, then every marked folder with its files. Safe in a signal handler.
void removeMarkedFiles();

// Gives every signal whose default action ends the process a handler that removes the marked
// files, then calls `beforeEnd` where there is one (it must be safe in a signal handler: the
// terminal gives its settings back there), then lets the signal's default action end the
// process. A signal that was ignored (nohup) stays ignored. One arming holds at a time.
void armEndingSignals(void (*beforeEnd)());

// Puts back the handlers that were there before arming.
void disarmEndingSignals();

// Ends the process now as the signal would, as if it had come from outside: the marked files
// go and `beforeEnd` runs, even where the caller ignores the signal.
[[noreturn]] void endAsSignalled(int signalNumber);

} // namespace vorna
