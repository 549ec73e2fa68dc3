#pragma once

#include "console/durable_file.h"
#include "console/fatal_error.h"
#include "console/file_reader.h"
#include "console/update_lock.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorna {

enum class FileMode { reading, writing };
// Tags that choose what readField delivers.
struct TextField {};
struct NumberField {};
inline constexpr TextField asText{};
inline constexpr NumberField asNumber{};

// A sequential text file bound to a channel, with its 512-byte buffer: open for reading, or for
// writing as a rewrite of the file at `path`, which takes its new bytes at closing.
struct TextFile {
    std::string name;
    std::filesystem::path path;
    std::optional<FileReader> reading;
    std::optional<FileRewrite> rewrite;
    std::array<unsigned char, 512> buffer{};
    std::size_t bufferLength = 0;   // bytes held in the buffer
    std::size_t bufferPosition = 0; // next byte of the buffer to read
    bool atEnd = false;             // a byte 26 or the physical end has been reached
    std::optional<unsigned char> pushedBack;
};

class Channels;

// One update of a file (read, compare, rewrite) as a turn of its own: the channels hold the
// file's update lock until the turn ends, and open that file as the lock's holder.
class UpdateTurn {
public:
    ~UpdateTurn();
    UpdateTurn(UpdateTurn&& other) noexcept;
    UpdateTurn& operator=(UpdateTurn&&) = delete;

    // False where no lock could be taken (see takeUpdateLock); the update goes on unlocked.
    bool held() const { return held_; }

private:
    friend class Channels;
    UpdateTurn(Channels& channels, bool held) : channels_(&channels), held_(held) {}

    Channels* channels_;
    bool held_;
};

// Channels 1 to 255 of one run. File names are taken relative to `folder`, the game's own
// folder (the current directory when the game runs).
class Channels {
public:
    explicit Channels(std::filesystem::path folder = ".");
    ~Channels();
    Channels(const Channels&) = delete;
    Channels& operator=(const Channels&) = delete;

    void openTextFile(std::string_view name, int channel, FileMode mode);
    std::string readField(int channel, TextField kind);
    float readField(int channel, NumberField kind);
    void closeTextFile(int channel);
    // Writes out every writing channel and releases all of them.
    void closeAll();

    // Raw bytes of a record line, written through the channel's buffer.
    void writeBytes(int channel, std::string_view bytes);

    // Locks the updates of the file `name` for one update of it, waiting for another game to
    // finish its own; still locked after `setLockWait`'s time, it is "Permission denied".
    // Temporary files of that file left by a game that was killed are removed once it is held.
    // One turn at a time; the channels outlive it. The descriptors reserved for it are given
    // back for it first.
    [[nodiscard]] UpdateTurn lockForUpdate(std::string_view name);
    // Puts by, for the run, the file descriptors that an update at its end takes, and sees
    // that one more is free beside them for the file that play reads at a time, so that a run
    // that could not keep its result is refused before it is played. Throws
    // std::runtime_error saying so where the process cannot have them.
    void reserveForUpdate();
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

    void setCommitObserver(CommitObserver observer) { commitObserver_ = std::move(observer); }
    void setTemporaryFileHooks(TemporaryFileHooks hooks) { temporaryHooks_ = std::move(hooks); }

private:
    friend class UpdateTurn;

    TextFile& openChannel(int channel, FailurePoint where);
    // How the file at `path` is opened: as the holder of its update lock, or not.
    OwnLock ownLockOf(const std::filesystem::path& path) const;
    TextFile& readingChannel(int channel);
    // Gives the channel back without keeping anything written to it.
    void discard(int channel);
    // Runs an operation on the file `name`; its fatal error names the file and the folder.
    template <typename Operation>
    decltype(auto) onFile(std::string name, const Operation& operation) const;

    std::filesystem::path folder_;
    std::array<std::unique_ptr<TextFile>, 256> channels_;
    CommitObserver commitObserver_;
    TemporaryFileHooks temporaryHooks_;
    std::chrono::milliseconds lockWait_ = updateLockWait;
    UpdateReserve reserve_;
    // The update lock of the turn under way and the file it is on.
    UpdateLock update_;
    std::filesystem::path updatedFile_;
};

// One item of a record: a number in the record form or a quoted text.
using RecordItem = std::variant<float, std::string>;

// Writes one record line: items separated by commas, then CR LF.
void writeRecord(Channels& channels, int channel, const std::vector<RecordItem>& items);

} // namespace vorna
