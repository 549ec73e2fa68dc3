#include "platform/signal_cleanup.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace vorna {

namespace {

// The handler may run on any thread while the game thread changes a mark, so a slot's name
// counts only once its flag is set, and the flag is cleared before the name is reused.
struct Mark {
    std::atomic<bool> used{false};
    std::array<char, PATH_MAX> path{};
};
static_assert(std::atomic<bool>::is_always_lock_free);

std::array<Mark, 4> marks;

} // namespace

void markForRemovalOnSignal(const std::filesystem::path& path) {
    const std::string& name = path.native();
    if (name.size() >= PATH_MAX) {
        return;
    }
    for (Mark& mark : marks) {
        if (!mark.used.load()) {
            std::memcpy(mark.path.data(), name.c_str(), name.size() + 1);
            mark.used.store(true);
            return;
        }
    }
}

void unmarkForRemovalOnSignal(const std::filesystem::path& path) {
    for (Mark& mark : marks) {
        if (mark.used.load() && path.native() == mark.path.data()) {
            mark.used.store(false);
        }
    }
}

void removeMarkedFiles() {
    for (Mark& mark : marks) {
        if (mark.used.load()) {
            ::unlink(mark.path.data());
        }
    }
}

} // namespace vorna
