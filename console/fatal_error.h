#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vorna {

// The run-time errors the program can stop with, by their numbers.
enum class ErrorCode : int {
    illegalFunctionCall = 5,
    overflow = 6,
    typeMismatch = 13,
    badFileNameOrNumber = 52,
    fileNotFound = 53,
    badFileMode = 54,
    fileAlreadyOpen = 55,
    diskFull = 61,
    inputPastEndOfFile = 62,
    tooManyFiles = 67,
    permissionDenied = 70,
    pathFileAccessError = 75,
    pathNotFound = 76,
};

// The message text of an error, e.g. "File not found".
std::string_view errorMessage(ErrorCode code);

// The operation that failed; each has its own stable address in the report.
enum class FailurePoint : std::uint16_t {
    moveCursor,
    setColors,
    playTone,
    openTextFile,
    readField,
    writeRecord,
    closeTextFile,
};

// "XXXX:XXXX", four upper-case hex digits each side.
std::string failureAddress(FailurePoint where);

// The report's message line: "<message> in module VORNA    at address XXXX:XXXX".
std::string fatalReportLine(ErrorCode code, FailurePoint where);

// Thrown by a failing console or file operation; caught only by the phase driver.
class FatalError : public std::exception {
public:
    FatalError(ErrorCode code, FailurePoint where) : code_(code), where_(where) {}
    ErrorCode code() const { return code_; }
    FailurePoint where() const { return where_; }
    const char* what() const noexcept override;

private:
    ErrorCode code_;
    FailurePoint where_;
};

// Thrown when the player breaks off line input with Ctrl+C; ends the program like a fatal error.
class BreakRequested : public std::exception {
public:
    const char* what() const noexcept override { return "*Break*"; }
};

} // namespace vorna
