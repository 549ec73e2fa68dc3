/*
 * Turns an error code and the operation that failed into the text a player sees, and shows it on
 * the console until a key is pressed. Two constant tables supply the message and the address
 * offset, and the on-screen report line joins both. The standard error line uses the message alone
 * when the error carries a file, and falls back to the report line otherwise. A fatal error and a
 * break end in the same wait for a key.
 */
#include "console/fatal_error.h"

#include "console/console.h"
#include "console/quoted_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <utility>

namespace vorna {

namespace {

constexpr std::chrono::milliseconds reportPause{1000};
constexpr std::string_view returnPrompt = "Hit any key to return to system";

constexpr std::array<std::pair<ErrorCode, std::string_view>, 13> messages = {{
    {ErrorCode::illegalFunctionCall, "Illegal function call"},
    {ErrorCode::overflow, "Overflow"},
    {ErrorCode::typeMismatch, "Type mismatch"},
    {ErrorCode::badFileNameOrNumber, "Bad file name or number"},
    {ErrorCode::fileNotFound, "File not found"},
    {ErrorCode::badFileMode, "Bad file mode"},
    {ErrorCode::fileAlreadyOpen, "File already open"},
    {ErrorCode::diskFull, "Disk full"},
    {ErrorCode::inputPastEndOfFile, "Input past end of file"},
    {ErrorCode::tooManyFiles, "Too many files"},
    {ErrorCode::permissionDenied, "Permission denied"},
    {ErrorCode::pathFileAccessError, "Path/File access error"},
    {ErrorCode::pathNotFound, "Path not found"},
}};

// The program's code segment and one offset per operation that can fail.
constexpr unsigned codeSegment = 0x1F4A;
constexpr std::array<std::pair<FailurePoint, unsigned>, 7> failureOffsets = {{
    {FailurePoint::moveCursor, 0x0112},
    {FailurePoint::setColors, 0x01A6},
    {FailurePoint::playTone, 0x0238},
    {FailurePoint::openTextFile, 0x0C4E},
    {FailurePoint::readField, 0x0D9A},
    {FailurePoint::writeRecord, 0x0F10},
    {FailurePoint::closeTextFile, 0x0F8C},
}};

// The entry of `key` in a table of pairs; the tables name every value of their enums.
template <typename Key, typename Value, std::size_t size>
Value lookup(const std::array<std::pair<Key, Value>, size>& table, Key key, Value otherwise) {
    for (const auto& [entry, value] : table) {
        if (entry == key) {
            return value;
        }
    }
    // Reached only by an enum value with no entry, such as one added to the enum but not to its
    // table.
    return otherwise;
}

} // namespace

std::string_view errorMessage(ErrorCode code) {
    return lookup(messages, code, std::string_view("Unprintable error"));
}

std::string failureAddress(FailurePoint where) {
    // Nine characters and the terminator: openTextFile gives "1F4A:0C4E". A longer format would be
    // cut short by snprintf.
    std::array<char, 10> text{};
    std::snprintf(text.data(), text.size(), "%04X:%04X", codeSegment,
                  lookup(failureOffsets, where, 0U));
    return text.data();
}

std::string fatalReportLine(ErrorCode code, FailurePoint where) {
    return std::string(errorMessage(code)) + " in module VORNA    at address " +
           failureAddress(where);
}

// The first file named stays, so a later call with another file changes nothing.
void FatalError::concern(ErrorFile file) {
    if (!file_) {
        file_ = std::move(file);
    }
}

std::string errorOutputLine(const FatalError& error) {
    if (!error.file()) {
        return fatalReportLine(error.code(), error.where());
    }
    std::string message(errorMessage(error.code()));
    // Taking each character as unsigned char matters, because tolower is undefined for negative
    // values other than EOF.
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return quotedName(error.file()->name) + " in " + quotedName(error.file()->folder.string()) +
           ": " + message;
}

// The pointer is terminated and outlives the exception only because every message, the fallback
// included, is a string literal; a view of part of a string would break this.
const char* FatalError::what() const noexcept {
    return errorMessage(code_).data();
}

namespace {

// The end of every report: the request for a key on a row of its own, and a fresh key after a
// pause, so that keys typed before the report do not dismiss it unread.
void waitToReturn(Console& console) {
    console.systemLineBreak();
    console.writeSystemText(returnPrompt);
    console.pause(reportPause);
    // Flushing after the pause also drops keys pressed during it; flushed earlier, those would
    // satisfy waitKey at once.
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
