#include "console/fatal_error.h"

#include <array>
#include <cstdio>
#include <utility>

namespace vorna {

namespace {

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
constexpr std::array<unsigned, 7> operationOffsets = {
    0x0112, // moveCursor
    0x01A6, // setColors
    0x0238, // playTone
    0x0C4E, // openTextFile
    0x0D9A, // readField
    0x0F10, // writeRecord
    0x0F8C, // closeTextFile
};

} // namespace

std::string_view errorMessage(ErrorCode code) {
    for (const auto& [entry, text] : messages) {
        if (entry == code) {
            return text;
        }
    }
    return "Unprintable error";
}

std::string failureAddress(FailurePoint where) {
    std::array<char, 10> text{};
    std::snprintf(text.data(), text.size(), "%04X:%04X", codeSegment,
                  operationOffsets.at(static_cast<std::size_t>(where)));
    return text.data();
}

std::string fatalReportLine(ErrorCode code, FailurePoint where) {
    return std::string(errorMessage(code)) + " in module VORNA    at address " +
           failureAddress(where);
}

const char* FatalError::what() const noexcept {
    return errorMessage(code_).data();
}

} // namespace vorna
