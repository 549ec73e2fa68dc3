#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

class Console;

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

// The file a fatal error concerns: its name as the game gave it, and the folder it was in.
struct ErrorFile {
    std::string name;
    std::filesystem::path folder;
};

// Thrown by a failing console or file operation; caught only by the phase driver.
class FatalError : public std::exception {
public:
    FatalError(ErrorCode code, FailurePoint where) : code_(code), where_(where) {}
    ErrorCode code() const { return code_; }
    FailurePoint where() const { return where_; }
    const std::optional<ErrorFile>& file() const { return file_; }
    // Names the file the error concerns, unless one is named already.
    void concern(ErrorFile file);
    const char* what() const noexcept override;

private:
    ErrorCode code_;
    FailurePoint where_;
    std::optional<ErrorFile> file_;
};

// The line for standard error once the report has been seen: for an error that concerns a
// file, the file, its folder and the message ("VORNA.S1 in /path: file not found"); otherwise
// the report's message line.
std::string errorOutputLine(const FatalError& error);

// Thrown when the player breaks off line input with Ctrl+C; ends the program like a fatal error.
class BreakRequested : public std::exception {
public:
    const char* what() const noexcept override { return "*Break*"; }
};

// Writes the fatal-error report through the console as system output and waits for a key.
void reportFatalError(Console& console, const FatalError& error);
// Writes the report of a Ctrl+C at line input ("*Break*" has been written by then).
void reportBreak(Console& console);

} // namespace vorna
