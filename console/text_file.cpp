#include "console/text_file.h"

#include "console/number_format.h"
#include "console/number_syntax.h"

#include <cerrno>
#include <span>
#include <stdexcept>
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
constexpr std::array<ErrnoKind, 10> accessFailures = {{
    {ENOTDIR, ErrorCode::pathNotFound},
    {EACCES, ErrorCode::pathFileAccessError},
    {EPERM, ErrorCode::pathFileAccessError},
    {EISDIR, ErrorCode::pathFileAccessError},
    {EROFS, ErrorCode::pathFileAccessError},
    {ENXIO, ErrorCode::pathFileAccessError}, // a socket, or a pipe that nobody reads
    {ELOOP, ErrorCode::pathFileAccessError}, // a link where the file itself was expected
    // No descriptor left is no file missing, for reading too.
    {EMFILE, ErrorCode::tooManyFiles},
    {ENFILE, ErrorCode::tooManyFiles},
    // Another program holds the file locked.
    {EWOULDBLOCK, ErrorCode::permissionDenied},
}};

// Storing bytes: running out of room is "Disk full", any other failure an access error.
constexpr std::array<ErrnoKind, 3> storeFailures = {{
    {ENOSPC, ErrorCode::diskFull},
    {EDQUOT, ErrorCode::diskFull},
    {EFBIG, ErrorCode::diskFull},
}};

// Opening a file for reading or for writing, or making the file a rewrite collects into.
ErrorCode openFailure(const std::filesystem::filesystem_error& error, ErrorCode otherwise) {
    return lookup(accessFailures, error.code().value(), otherwise);
}

void openForReading(TextFile& file, OwnLock lock) {
    try {
        file.reading.emplace(file.path, lock);
    } catch (const std::filesystem::filesystem_error& error) {
        fail(openFailure(error, ErrorCode::fileNotFound), FailurePoint::openTextFile);
    }
}

// A rewrite that cannot store its bytes has run out of room or been refused access.
ErrorCode storeFailure(const std::filesystem::filesystem_error& error) {
    return lookup(storeFailures, error.code().value(), ErrorCode::pathFileAccessError);
}

void openForWriting(TextFile& file, const CommitObserver& observe, const TemporaryFileHooks& hooks,
                    OwnLock lock) {
    try {
        file.rewrite.emplace(file.path, observe, hooks, lock);
    } catch (const std::filesystem::filesystem_error& error) {
        fail(openFailure(error, ErrorCode::tooManyFiles), FailurePoint::openTextFile);
    }
}

void flushBuffer(TextFile& file, FailurePoint where) {
    try {
        file.rewrite->write({reinterpret_cast<const char*>(file.buffer.data()), file.bufferLength});
    } catch (const std::filesystem::filesystem_error& error) {
        fail(storeFailure(error), where);
    }
    file.bufferLength = 0;
}

void commit(TextFile& file) {
    constexpr FailurePoint where = FailurePoint::closeTextFile;
    flushBuffer(file, where);
    try {
        file.rewrite->commit();
    } catch (const std::filesystem::filesystem_error& error) {
        fail(storeFailure(error), where);
    }
}

void fillBuffer(TextFile& file) {
    try {
        file.bufferLength = file.reading->read(file.buffer);
    } catch (const std::filesystem::filesystem_error&) {
        fail(ErrorCode::pathFileAccessError, FailurePoint::readField);
    }
    file.bufferPosition = 0;
    file.atEnd = file.bufferLength == 0;
}

// The next byte of a reading channel: the pushed-back byte first, then the file's bytes up to
// its physical end or its first byte 26. Bytes 0 are skipped here, so no value ever holds one.
std::optional<unsigned char> nextByte(TextFile& file) {
    if (file.pushedBack) {
        return std::exchange(file.pushedBack, std::nullopt);
    }
    while (!file.atEnd) {
        if (file.bufferPosition == file.bufferLength) {
            fillBuffer(file);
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

// An error of an operation on the file `name` names it and the game's folder in full.
template <typename Operation>
decltype(auto) Channels::onFile(std::string name, const Operation& operation) const {
    try {
        return operation();
    } catch (FatalError& error) {
        if (name.empty()) {
            throw;
        }
        std::error_code ignored;
        std::filesystem::path folder =
            std::filesystem::absolute(folder_, ignored).lexically_normal();
        // "/game/." comes out as "/game/", which the report shows without its last slash.
        if (!folder.has_filename()) {
            folder = folder.parent_path();
        }
        error.concern({std::move(name), folder});
        throw;
    }
}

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
    if (!file.reading) {
        fail(ErrorCode::inputPastEndOfFile, FailurePoint::readField);
    }
    return file;
}

void Channels::openTextFile(std::string_view name, int channel, FileMode mode) {
    onFile(std::string(name), [&] {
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
        const OwnLock lock = ownLockOf(file->path);
        if (mode == FileMode::reading) {
            openForReading(*file, lock);
        } else {
            openForWriting(*file, commitObserver_, temporaryHooks_, lock);
        }
        channels_[channel] = std::move(file);
    });
}

std::string Channels::readField(int channel, TextField) {
    TextFile& file = readingChannel(channel);
    return onFile(file.name, [&] {
        const unsigned char first = fieldStart(file);
        return first == quote ? quotedField(file) : unquotedField(file, first);
    });
}

float Channels::readField(int channel, NumberField) {
    TextFile& file = readingChannel(channel);
    return onFile(file.name, [&] {
        const NumberScan scan = scanNumber(numberFieldText(file));
        for (const auto& [error, code] : numberFailures) {
            if (scan.error == error) {
                fail(code, FailurePoint::readField);
            }
        }
        return scan.value;
    });
}

void Channels::writeBytes(int channel, std::string_view bytes) {
    constexpr FailurePoint where = FailurePoint::writeRecord;
    TextFile& file = openChannel(channel, where);
    onFile(file.name, [&] {
        if (!file.rewrite) {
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
    });
}

void Channels::closeTextFile(int channel) {
    if (channel < firstChannel || channel > lastChannel || !channels_[channel]) {
        return;
    }
    TextFile& file = *channels_[channel];
    onFile(file.name, [&] {
        if (file.rewrite) {
            try {
                commit(file);
            } catch (const FatalError&) {
                discard(channel);
                throw;
            }
        }
    });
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
    // A rewrite goes with its file and takes its temporary file with it.
    channels_[channel].reset();
}

void Channels::reserveForUpdate() {
    constexpr int readAtATime = 1;
    try {
        reserve_ = vorna::reserveForUpdate(readAtATime);
    } catch (const std::filesystem::filesystem_error& error) {
        if (error.code().value() == ENFILE) {
            throw std::runtime_error(
                "the system has no file descriptor left for a game (its file table is full)");
        }
        throw std::runtime_error(
            "too few file descriptors to play: a game reads its files and keeps its best result "
            "with them (raise the limit of open files, ulimit -n)");
    }
}

UpdateTurn Channels::lockForUpdate(std::string_view name) {
    reserve_ = UpdateReserve();
    const std::filesystem::path path = folder_ / std::filesystem::path(name);
    onFile(std::string(name), [&] {
        try {
            update_ = takeUpdateLock(path, lockWait_);
        } catch (const std::filesystem::filesystem_error&) {
            fail(ErrorCode::permissionDenied, FailurePoint::openTextFile);
        }
    });
    updatedFile_ = path;
    return UpdateTurn(*this, update_.held());
}

OwnLock Channels::ownLockOf(const std::filesystem::path& path) const {
    return update_.held() && path == updatedFile_ ? OwnLock::held : OwnLock::none;
}

UpdateTurn::UpdateTurn(UpdateTurn&& other) noexcept
    : channels_(std::exchange(other.channels_, nullptr)), held_(other.held_) {}

UpdateTurn::~UpdateTurn() {
    if (channels_ != nullptr) {
        channels_->update_ = UpdateLock();
        channels_->updatedFile_.clear();
    }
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

} // namespace vorna
