#include "console/text_file.h"

#include "console/console.h"
#include "console/number_format.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <random>
#include <span>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vorna {

namespace {

constexpr int firstChannel = 1;
constexpr int lastChannel = 255;

constexpr unsigned char endOfFileMark = 26;
constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;
constexpr unsigned char blank = ' ';
constexpr unsigned char tab = '\t';
constexpr unsigned char comma = ',';
constexpr unsigned char quote = '"';

constexpr std::chrono::milliseconds reportPause{1000};
constexpr std::string_view returnPrompt = "Hit any key to return to system";

[[noreturn]] void fail(ErrorCode code, FailurePoint where) {
    throw FatalError(code, where);
}

struct ErrnoKind {
    int number;
    ErrorCode code;
};

ErrorCode lookup(std::span<const ErrnoKind> table, int number, ErrorCode otherwise) {
    for (const ErrnoKind& entry : table) {
        if (entry.number == number) {
            return entry.code;
        }
    }
    return otherwise;
}

// Refusals when opening a file, or creating the one a writing channel collects into. Other
// failures are "File not found" for reading and "Too many files" for writing.
constexpr std::array<ErrnoKind, 6> accessFailures = {{
    {ENOTDIR, ErrorCode::pathNotFound},
    {EACCES, ErrorCode::pathFileAccessError},
    {EPERM, ErrorCode::pathFileAccessError},
    {EISDIR, ErrorCode::pathFileAccessError},
    {EROFS, ErrorCode::pathFileAccessError},
    {ENXIO, ErrorCode::pathFileAccessError}, // a socket, or a pipe that nobody reads
}};

// Storing bytes: running out of room is "Disk full", any other failure an access error.
constexpr std::array<ErrnoKind, 3> storeFailures = {{
    {ENOSPC, ErrorCode::diskFull},
    {EDQUOT, ErrorCode::diskFull},
    {EFBIG, ErrorCode::diskFull},
}};

// True when the folder part of `path` names nothing or names something other than a folder.
bool folderMissing(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        return false;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

ErrorCode openFailure(const std::filesystem::path& path, int number, ErrorCode otherwise) {
    if (number == ENOENT && folderMissing(path)) {
        return ErrorCode::pathNotFound;
    }
    return lookup(accessFailures, number, otherwise);
}

// Closes a descriptor on every way out unless released.
class DescriptorGuard {
public:
    explicit DescriptorGuard(int descriptor) : descriptor_(descriptor) {}
    ~DescriptorGuard() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    DescriptorGuard(const DescriptorGuard&) = delete;
    DescriptorGuard& operator=(const DescriptorGuard&) = delete;
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

// Another program holding a lock on the file refuses it.
bool lockedElsewhere(int descriptor, int operation) {
    return ::flock(descriptor, operation | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// Only a regular file is a text file: a folder, a pipe, a device or a socket under the name is
// refused at once. The name is opened without blocking (a pipe with no writer would hold the
// open for ever) and refused by the type of what was opened. `otherwise` is the error of a
// failed open that no access refusal explains.
int openRegularFile(const std::filesystem::path& path, int access, ErrorCode otherwise) {
    constexpr FailurePoint where = FailurePoint::openTextFile;
    DescriptorGuard descriptor(::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC));
    if (descriptor.get() < 0) {
        fail(openFailure(path, errno, otherwise), where);
    }
    struct stat info {};
    if (::fstat(descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        fail(ErrorCode::pathFileAccessError, where);
    }
    return descriptor.release();
}

void openForReading(TextFile& file) {
    constexpr FailurePoint where = FailurePoint::openTextFile;
    DescriptorGuard descriptor(openRegularFile(file.path, O_RDONLY, ErrorCode::fileNotFound));
    if (lockedElsewhere(descriptor.get(), LOCK_SH)) {
        fail(ErrorCode::permissionDenied, where);
    }
    file.descriptor = descriptor.release();
}

// A temporary file of a rewrite is named ".<name>.XXXXXX", six letters or digits at random.
constexpr std::string_view temporaryLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temporarySuffixLength = 6;

std::string temporaryPrefix(const std::filesystem::path& target) {
    return '.' + target.filename().string() + '.';
}

std::filesystem::path temporaryName(const std::filesystem::path& target, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick(0, temporaryLetters.size() - 1);
    std::string name = temporaryPrefix(target);
    for (std::size_t i = 0; i < temporarySuffixLength; ++i) {
        name += temporaryLetters[pick(random)];
    }
    return target.parent_path() / name;
}

bool isTemporaryNameOf(const std::string& name, const std::filesystem::path& target) {
    const std::string prefix = temporaryPrefix(target);
    return name.size() == prefix.size() + temporarySuffixLength && name.starts_with(prefix) &&
           name.find_first_not_of(temporaryLetters, prefix.size()) == std::string::npos;
}

// Removes the temporary files of `target`'s rewrites that a game killed while rewriting left
// behind. Only under the update lock: no other game can be writing one then.
void removeLeftovers(const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::directory_iterator entry(target.parent_path(), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::error_code typeError;
        if (isTemporaryNameOf(entry->path().filename().string(), target) &&
            entry->symlink_status(typeError).type() == std::filesystem::file_type::regular) {
            ::unlink(entry->path().c_str());
        }
    }
}

// The file that a name stands for: links followed to the real file, which is the one to
// replace; a name that leads nowhere stays as it is and fails where it is used.
std::filesystem::path followLinks(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? path : real;
}

void notify(const CommitObserver& observe, CommitStep step) {
    if (observe) {
        observe(step);
    }
}

void tell(const std::function<void(const std::filesystem::path&)>& hook,
          const std::filesystem::path& path) {
    if (hook) {
        hook(path);
    }
}

// The replacement takes over the old file's owner, group and mode, so that whoever ends a game
// here leaves the file to the player as it was. Only root may give a file away; anyone else
// keeps at least the group where they belong to it.
void keepOwnership(int descriptor, const struct stat& old) {
    if (::fchown(descriptor, old.st_uid, old.st_gid) != 0 &&
        ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // The new file stays the writer's, with the old mode.
    }
    ::fchmod(descriptor, old.st_mode & 07777);
}

// The temporary file that collects the bytes, beside the file it will replace. False when the
// folder refuses a new file though the old one exists: it can still be written in place.
bool createTemporaryFile(TextFile& file, const std::optional<struct stat>& old,
                         const TemporaryFileHooks& hooks) {
    std::mt19937 random(std::random_device{}());
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::filesystem::path candidate = temporaryName(file.path, random);
        // Mode 0666 lets the umask decide for a new file, as creating it in place would.
        const int descriptor =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            file.descriptor = descriptor;
            file.temporaryPath = candidate;
            tell(hooks.made, candidate);
            if (old) {
                keepOwnership(descriptor, *old);
            }
            return true;
        }
        if (old && (errno == EACCES || errno == EPERM)) {
            return false;
        }
        if (errno != EEXIST) {
            fail(openFailure(file.path, errno, ErrorCode::tooManyFiles),
                 FailurePoint::openTextFile);
        }
    }
    fail(ErrorCode::tooManyFiles, FailurePoint::openTextFile);
}

// Not emptied here: the new bytes go over the old ones and the file is cut to their length at
// closing, so that it is never found empty.
void openInPlace(TextFile& file) {
    file.descriptor = openRegularFile(file.path, O_WRONLY, ErrorCode::tooManyFiles);
    file.inPlace = true;
}

// The old file stays whole until closeTextFile renames the finished temporary file over it,
// so that a crash or a failed write at any moment leaves either the old or the new content. A
// link is followed: the file it leads to is replaced, in its own folder, and the link stays.
void openForWriting(TextFile& file, const CommitObserver& observe,
                    const TemporaryFileHooks& hooks) {
    constexpr FailurePoint where = FailurePoint::openTextFile;
    file.path = followLinks(file.path);
    struct stat info {};
    std::optional<struct stat> old;
    if (::stat(file.path.c_str(), &info) == 0) {
        // Refused here as writing in place would refuse it, before anything is created.
        if (!S_ISREG(info.st_mode) || ::access(file.path.c_str(), W_OK) != 0) {
            fail(ErrorCode::pathFileAccessError, where);
        }
        const DescriptorGuard existing(
            ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (existing.get() >= 0 && lockedElsewhere(existing.get(), LOCK_EX)) {
            fail(ErrorCode::permissionDenied, where);
        }
        old = info;
    } else if (errno == ENOTDIR || folderMissing(file.path)) {
        fail(ErrorCode::pathNotFound, where);
    }
    if (!createTemporaryFile(file, old, hooks)) {
        openInPlace(file);
    }
    notify(observe, CommitStep::created);
}

void flushBuffer(TextFile& file, FailurePoint where) {
    std::size_t written = 0;
    while (written < file.bufferLength) {
        const ssize_t count =
            ::write(file.descriptor, file.buffer.data() + written, file.bufferLength - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail(lookup(storeFailures, errno, ErrorCode::pathFileAccessError), where);
        }
        if (count == 0) {
            fail(ErrorCode::diskFull, where);
        }
        written += static_cast<std::size_t>(count);
    }
    file.bufferLength = 0;
}

// Cuts a file written in place to what was written through the channel.
void cutToWrittenLength(TextFile& file, FailurePoint where) {
    const off_t length = ::lseek(file.descriptor, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(file.descriptor, length) != 0) {
        fail(lookup(storeFailures, errno, ErrorCode::pathFileAccessError), where);
    }
}

// Makes the finished temporary file the file itself, durably: data, then name, then folder.
// A file written in place only has its data.
void commit(TextFile& file, const CommitObserver& observe, const TemporaryFileHooks& hooks) {
    constexpr FailurePoint where = FailurePoint::closeTextFile;
    flushBuffer(file, where);
    if (file.inPlace) {
        cutToWrittenLength(file, where);
    }
    notify(observe, CommitStep::written);
    if (::fsync(file.descriptor) != 0) {
        fail(lookup(storeFailures, errno, ErrorCode::pathFileAccessError), where);
    }
    notify(observe, CommitStep::synced);
    const int descriptor = std::exchange(file.descriptor, -1);
    if (::close(descriptor) != 0) {
        fail(lookup(storeFailures, errno, ErrorCode::pathFileAccessError), where);
    }
    notify(observe, CommitStep::closed);
    if (file.inPlace) {
        return;
    }
    if (::rename(file.temporaryPath.c_str(), file.path.c_str()) != 0) {
        fail(lookup(storeFailures, errno, ErrorCode::pathFileAccessError), where);
    }
    tell(hooks.gone, std::exchange(file.temporaryPath, {}));
    notify(observe, CommitStep::renamed);
    std::filesystem::path folder = file.path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const DescriptorGuard folderDescriptor(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder (EINVAL); the rename itself has been done.
    if (folderDescriptor.get() >= 0 && ::fsync(folderDescriptor.get()) != 0 && errno != EINVAL) {
        fail(lookup(storeFailures, errno, ErrorCode::pathFileAccessError), where);
    }
    notify(observe, CommitStep::folderSynced);
}

// The next byte of a reading channel: the pushed-back byte first, then the file's bytes up to
// its physical end or its first byte 26. Bytes 0 are skipped here, so no value ever holds one.
std::optional<unsigned char> nextByte(TextFile& file) {
    if (file.pushedBack) {
        return std::exchange(file.pushedBack, std::nullopt);
    }
    while (!file.atEnd) {
        if (file.bufferPosition == file.bufferLength) {
            const ssize_t count = ::read(file.descriptor, file.buffer.data(), file.buffer.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                fail(ErrorCode::pathFileAccessError, FailurePoint::readField);
            }
            file.bufferLength = static_cast<std::size_t>(count);
            file.bufferPosition = 0;
            file.atEnd = count == 0;
            continue;
        }
        const unsigned char byte = file.buffer[file.bufferPosition++];
        if (byte == endOfFileMark) {
            file.atEnd = true;
        } else if (byte != 0) {
            return byte;
        }
    }
    return std::nullopt;
}

// Consumes `wanted` if it comes next; any other byte is returned to the file.
void consumeIfNext(TextFile& file, unsigned char wanted) {
    const std::optional<unsigned char> byte = nextByte(file);
    if (byte && *byte != wanted) {
        file.pushedBack = byte;
    }
}

// The first byte of a field: blanks before it are skipped, and the end of the file in their
// place means the reader has run past the last field.
unsigned char fieldStart(TextFile& file) {
    std::optional<unsigned char> byte = nextByte(file);
    while (byte == blank) {
        byte = nextByte(file);
    }
    if (!byte) {
        fail(ErrorCode::inputPastEndOfFile, FailurePoint::readField);
    }
    return *byte;
}

// A comma ends a field, and so does a carriage return, with the line feed after it.
bool endsField(TextFile& file, unsigned char byte) {
    if (byte == comma) {
        return true;
    }
    if (byte == carriageReturn) {
        consumeIfNext(file, lineFeed);
        return true;
    }
    return false;
}

// After a closing quote or a blank that ended a field: blanks, then a comma or a line end
// belongs to this field; any other byte starts the next one.
void finishField(TextFile& file) {
    std::optional<unsigned char> byte = nextByte(file);
    while (byte == blank) {
        byte = nextByte(file);
    }
    if (byte && !endsField(file, *byte)) {
        file.pushedBack = byte;
    }
}

std::string quotedField(TextFile& file) {
    std::string value;
    for (std::optional<unsigned char> byte = nextByte(file); byte && *byte != quote;
         byte = nextByte(file)) {
        value += static_cast<char>(*byte);
    }
    finishField(file);
    return value;
}

std::string unquotedField(TextFile& file, unsigned char first) {
    std::string collected;
    for (std::optional<unsigned char> byte = first; byte; byte = nextByte(file)) {
        if (endsField(file, *byte)) {
            break;
        }
        if (*byte == lineFeed) {
            // A line feed never ends the field; one followed by a carriage return goes with it.
            consumeIfNext(file, carriageReturn);
            continue;
        }
        collected += static_cast<char>(*byte);
    }
    const std::size_t begin = collected.find_first_not_of(std::string{char(blank), char(tab)});
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = collected.find_last_not_of(char(blank));
    return collected.substr(begin, end - begin + 1);
}

std::string numberFieldText(TextFile& file) {
    std::string collected;
    for (std::optional<unsigned char> byte = fieldStart(file); byte; byte = nextByte(file)) {
        if (endsField(file, *byte)) {
            break;
        }
        if (*byte == blank) {
            finishField(file);
            break;
        }
        collected += static_cast<char>(*byte);
    }
    return collected;
}

constexpr std::array<std::pair<NumberError, ErrorCode>, 2> numberFailures = {{
    {NumberError::overflow, ErrorCode::overflow},
    {NumberError::typeMismatch, ErrorCode::typeMismatch},
}};

} // namespace

Channels::Channels(std::filesystem::path folder) : folder_(std::move(folder)) {}

// A run ends through closeAll; channels torn down without it keep the old files as they were.
Channels::~Channels() {
    for (int channel = firstChannel; channel <= lastChannel; ++channel) {
        discard(channel);
    }
}

TextFile& Channels::openChannel(int channel, FailurePoint where) {
    if (channel < firstChannel || channel > lastChannel || !channels_[channel]) {
        fail(ErrorCode::badFileNameOrNumber, where);
    }
    return *channels_[channel];
}

TextFile& Channels::readingChannel(int channel) {
    TextFile& file = openChannel(channel, FailurePoint::readField);
    if (file.mode != FileMode::reading) {
        fail(ErrorCode::inputPastEndOfFile, FailurePoint::readField);
    }
    return file;
}

void Channels::openTextFile(std::string_view name, int channel, FileMode mode) {
    constexpr FailurePoint where = FailurePoint::openTextFile;
    if (channel < firstChannel || channel > lastChannel) {
        fail(ErrorCode::badFileNameOrNumber, where);
    }
    if (channels_[channel]) {
        fail(ErrorCode::fileAlreadyOpen, where);
    }
    if (name.empty()) {
        fail(ErrorCode::badFileNameOrNumber, where);
    }
    auto file = std::make_unique<TextFile>();
    file->name = name;
    file->path = folder_ / std::filesystem::path(file->name);
    file->mode = mode;
    if (mode == FileMode::reading) {
        openForReading(*file);
    } else {
        openForWriting(*file, commitObserver_, temporaryHooks_);
    }
    channels_[channel] = std::move(file);
}

std::string Channels::readField(int channel, TextField) {
    TextFile& file = readingChannel(channel);
    const unsigned char first = fieldStart(file);
    return first == quote ? quotedField(file) : unquotedField(file, first);
}

float Channels::readField(int channel, NumberField) {
    TextFile& file = readingChannel(channel);
    const NumberScan scan = scanNumber(numberFieldText(file));
    for (const auto& [error, code] : numberFailures) {
        if (scan.error == error) {
            fail(code, FailurePoint::readField);
        }
    }
    return scan.value;
}

void Channels::writeBytes(int channel, std::string_view bytes) {
    constexpr FailurePoint where = FailurePoint::writeRecord;
    TextFile& file = openChannel(channel, where);
    if (file.mode != FileMode::writing) {
        fail(ErrorCode::badFileMode, where);
    }
    for (const char byte : bytes) {
        file.buffer[file.bufferLength++] = static_cast<unsigned char>(byte);
        if (file.bufferLength == file.buffer.size()) {
            try {
                flushBuffer(file, where);
            } catch (const FatalError&) {
                discard(channel);
                throw;
            }
        }
    }
}

void Channels::closeTextFile(int channel) {
    if (channel < firstChannel || channel > lastChannel || !channels_[channel]) {
        return;
    }
    if (channels_[channel]->mode == FileMode::writing) {
        try {
            commit(*channels_[channel], commitObserver_, temporaryHooks_);
        } catch (const FatalError&) {
            discard(channel);
            throw;
        }
    }
    discard(channel);
}

void Channels::closeAll() {
    for (int channel = firstChannel; channel <= lastChannel; ++channel) {
        try {
            closeTextFile(channel);
        } catch (const FatalError&) {
            // The program is ending either way (often from a fatal error already being
            // reported); the failed file has kept its old content and lost its temporary file.
        }
    }
}

void Channels::discard(int channel) {
    std::unique_ptr<TextFile> file = std::move(channels_[channel]);
    if (!file) {
        return;
    }
    if (file->descriptor >= 0) {
        ::close(file->descriptor);
    }
    if (!file->temporaryPath.empty()) {
        ::unlink(file->temporaryPath.c_str());
        tell(temporaryHooks_.gone, file->temporaryPath);
    }
}

UpdateLock::~UpdateLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

UpdateLock Channels::lockForUpdate(std::string_view name) {
    constexpr auto retryEvery = std::chrono::milliseconds(2);
    const std::filesystem::path target = followLinks(folder_ / std::filesystem::path(name));
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // A folder that cannot be read cannot be locked either; the update then goes on unlocked
    // (and still never leaves a broken file).
    DescriptorGuard descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.get() < 0) {
        return UpdateLock(-1);
    }
    // flock has no time limit of its own, so the wait is a bounded series of attempts.
    const auto deadline = std::chrono::steady_clock::now() + lockWait_;
    while (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return UpdateLock(-1);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            fail(ErrorCode::permissionDenied, FailurePoint::openTextFile);
        }
        std::this_thread::sleep_for(retryEvery);
    }
    removeLeftovers(target);
    return UpdateLock(descriptor.release());
}

void writeRecord(Channels& channels, int channel, const std::vector<RecordItem>& items) {
    std::string line;
    for (const RecordItem& item : items) {
        if (!line.empty()) {
            line += ',';
        }
        if (const float* number = std::get_if<float>(&item)) {
            line += formatRecord(*number);
        } else {
            line += '"' + std::get<std::string>(item) + '"';
        }
    }
    line += "\r\n";
    channels.writeBytes(channel, line);
}

namespace {

// The end of every report: the request for a key on a row of its own, and a fresh key after a
// pause, so that keys typed before the report do not dismiss it unread.
void waitToReturn(Console& console) {
    console.systemLineBreak();
    console.writeSystemText(returnPrompt);
    console.pause(reportPause);
    console.flushKeys();
    console.waitKey();
    console.systemLineBreak();
}

} // namespace

void reportFatalError(Console& console, const FatalError& error) {
    console.systemLineBreak();
    console.writeSystemText(fatalReportLine(error.code(), error.where()));
    console.systemLineBreak();
    waitToReturn(console);
}

void reportBreak(Console& console) {
    waitToReturn(console);
}

} // namespace vorna
