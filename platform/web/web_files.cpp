// The page's own durable rewrite and update lock (console/durable_file.h, console/update_lock.h),
// in the place of platform/files' for a POSIX file system. The game's folder
// lives in the program's memory, filled with the shipped files when the page loads; a rewrite is
// also kept in the browser's storage (IndexedDB), which survives a reload and a closed browser,
// and an update's lock (a Web Lock, shared by the page's tabs) first reads the file back from
// there, so that of two tabs ending together the second sees what the first wrote.
#include "console/durable_file.h"
#include "console/update_lock.h"
#include "platform/files/descriptor.h"
#include "platform/files/posix_files.h"
#include "platform/web/web_page.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vorna {

namespace {

void notify(const CommitObserver& observe, CommitStep step) {
    if (observe) {
        observe(step);
    }
}

// The file in memory takes the stored bytes whole.
void replaceInMemory(const std::filesystem::path& target, const std::string& bytes) {
    const DescriptorGuard descriptor(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!descriptor.open()) {
        failOn("cannot write", target, errno);
    }
    writeAll(descriptor.get(), bytes, target);
}

// A replay's game writes its best-game file in a folder of memory alone: that best is never
// the player's, and no other tab's either.
bool stored(const std::filesystem::path& target) {
    return target.parent_path() != pageReplayFolder;
}

} // namespace

struct FileRewrite::State {
    std::filesystem::path target;
    CommitObserver observe;
    std::string bytes;
};

// Refused before anything is stored, as the POSIX rewrite refuses them: something other than a
// regular file under the name, a folder that is missing.
FileRewrite::FileRewrite(const std::filesystem::path& target, CommitObserver observe,
                         TemporaryFileHooks, OwnLock)
    : state_(std::make_unique<State>()) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            failOn("cannot write", target, EACCES);
        }
    } else if (errno == ENOTDIR || folderMissing(target)) {
        failOn("cannot write", target, ENOTDIR);
    }
    state_->target = target;
    state_->observe = std::move(observe);
    notify(state_->observe, CommitStep::created);
}

FileRewrite::~FileRewrite() = default;
FileRewrite::FileRewrite(FileRewrite&&) noexcept = default;
FileRewrite& FileRewrite::operator=(FileRewrite&&) noexcept = default;

void FileRewrite::write(std::string_view bytes) {
    state_->bytes += bytes;
}

// Stored first: a browser that refuses to store leaves both the stored file and the one in
// memory as they were.
void FileRewrite::commit() {
    State& state = *state_;
    notify(state.observe, CommitStep::written);
    const std::string name = state.target.filename().string();
    const int refusal = stored(state.target)
                            ? vorna_storage_save(name.c_str(), state.bytes.data(),
                                                 static_cast<int>(state.bytes.size()))
                            : 0;
    if (refusal != 0) {
        failOn("cannot store", state.target, refusal);
    }
    notify(state.observe, CommitStep::synced);
    notify(state.observe, CommitStep::closed);
    replaceInMemory(state.target, state.bytes);
    notify(state.observe, CommitStep::renamed);
    notify(state.observe, CommitStep::folderSynced);
}

// The page's folder in memory has no writer but this program, which writes one file at a time.
void writeNewFile(const std::filesystem::path& target, std::string_view bytes,
                  const TemporaryFileHooks& hooks) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        failOn("cannot write", target, EEXIST);
    }
    writeWholeFile(target, bytes, hooks);
}

// The page's files take no descriptors of a process.
struct UpdateReserve::State {};

UpdateReserve::UpdateReserve() = default;
UpdateReserve::UpdateReserve(std::unique_ptr<State> state) : state_(std::move(state)) {}
UpdateReserve::~UpdateReserve() = default;
UpdateReserve::UpdateReserve(UpdateReserve&&) noexcept = default;
UpdateReserve& UpdateReserve::operator=(UpdateReserve&&) noexcept = default;

UpdateReserve reserveForUpdate(int) {
    return UpdateReserve();
}

// The Web Lock, by the handle the page gave it: one owner, which lets it go.
struct UpdateLock::State {
    explicit State(int held) : handle(held) {}
    ~State() { vorna_storage_unlock(handle); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    int handle;
};

UpdateLock::UpdateLock() = default;
UpdateLock::UpdateLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
UpdateLock::~UpdateLock() = default;
UpdateLock::UpdateLock(UpdateLock&&) noexcept = default;
UpdateLock& UpdateLock::operator=(UpdateLock&&) noexcept = default;

UpdateLock takeUpdateLock(const std::filesystem::path& target, std::chrono::milliseconds wait) {
    if (!stored(target)) {
        return UpdateLock();
    }
    const std::string name = target.filename().string();
    const int handle = vorna_storage_lock(name.c_str(), static_cast<double>(wait.count()));
    if (handle == storageLockTimedOut) {
        failOn("cannot lock", target, EWOULDBLOCK);
    }
    // What cannot be read back (no storage here, nothing stored yet) leaves the file in memory
    // as it is: the shipped one, or the one this page wrote last.
    vorna_storage_load(name.c_str(), target.c_str());
    if (handle < 0) {
        return UpdateLock();
    }
    return UpdateLock(std::make_unique<UpdateLock::State>(handle));
}

} // namespace vorna
