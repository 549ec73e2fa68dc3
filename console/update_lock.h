#pragma once

// The lock that makes one update of a file (read, compare, rewrite) a turn of its own, so that
// two games ending together take turns. Each build links its own implementation: platform/files
// on a POSIX file system, platform/web for the page. Failures throw
// std::filesystem::filesystem_error with the errno value of the cause.

#include <chrono>
#include <filesystem>
#include <memory>

namespace vorna {

// An exclusive lock for one update of a file. Released when destroyed.
class UpdateLock {
public:
    // What the implementation holds; each one defines its own.
    struct State;
    // A lock that holds nothing.
    UpdateLock();
    explicit UpdateLock(std::unique_ptr<State> state);
    ~UpdateLock();
    UpdateLock(UpdateLock&&) noexcept;
    UpdateLock& operator=(UpdateLock&&) noexcept;

    // False where no lock could be taken; the update then goes on unlocked (and still never
    // leaves a broken file).
    bool held() const { return state_ != nullptr; }

private:
    std::unique_ptr<State> state_;
};

// File descriptors put by at the start of a run for the update at its end: as many as an
// update takes, held from then on, so that play cannot use them up. Released for the update.
class UpdateReserve {
public:
    // What the implementation holds; each one defines its own.
    struct State;
    // A reserve that holds nothing.
    UpdateReserve();
    explicit UpdateReserve(std::unique_ptr<State> state);
    ~UpdateReserve();
    UpdateReserve(UpdateReserve&&) noexcept;
    UpdateReserve& operator=(UpdateReserve&&) noexcept;

private:
    std::unique_ptr<State> state_;
};

// Puts by the descriptors of an update, and sees that `besides` more are free beside them;
// where the process cannot have them all, it fails with EMFILE (or ENFILE, the system's table
// being full) and holds none.
[[nodiscard]] UpdateReserve reserveForUpdate(int besides);

// Whether a file is opened under this game's own update lock of it. Such a file is never
// refused as one that another program holds locked: no other lock stands beside the game's.
enum class OwnLock { none, held };

// How long a game waits for another one's update before it gives up.
inline constexpr std::chrono::milliseconds updateLockWait{5000};

// Locks the updates of `target` (where links to the player's own file lead), waiting up to
// `wait` for another game to finish its own; still locked after that, it fails with
// EWOULDBLOCK. Every game that may rewrite the file takes the same lock, whoever its player.
// Temporary files of `target` left by a game killed while rewriting it are removed once the
// lock is held. A file that is missing, or that the player cannot open at all, is not locked.
[[nodiscard]] UpdateLock takeUpdateLock(const std::filesystem::path& target,
                                        std::chrono::milliseconds wait);

} // namespace vorna
