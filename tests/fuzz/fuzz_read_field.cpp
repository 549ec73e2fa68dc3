// Writes arbitrary bytes to a file and reads it field by field, as text or as numbers (the
// first byte chooses the order), until the reader reports a fatal error.
#include "console/number_format.h"
#include "console/text_file.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

std::filesystem::path makeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorna-fuzz-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr);
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const std::filesystem::path folder = makeFolder();
    const std::uint8_t choice = data[0];
    {
        // A fresh file each time: ext4 flushes a file emptied and rewritten in place when it is
        // closed, which would make every run wait for the disk.
        std::filesystem::remove(folder / "F");
        std::ofstream out(folder / "F", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }

    vorna::Channels channels{folder};
    channels.openTextFile("F", 1, vorna::FileMode::reading);
    std::size_t fields = 0;
    try {
        for (;;) {
            // Every field takes at least one byte of the file.
            check(fields++ <= size);
            if ((choice >> (fields % 8)) & 1U) {
                const std::string value = channels.readField(1, vorna::asText);
                check(value.size() < size);
                check(value.find('\0') == std::string::npos);
            } else {
                const float value = channels.readField(1, vorna::asNumber);
                check(value == value);
            }
        }
    } catch (const vorna::FatalError& error) {
        const vorna::ErrorCode code = error.code();
        check(code == vorna::ErrorCode::inputPastEndOfFile || code == vorna::ErrorCode::overflow ||
              code == vorna::ErrorCode::typeMismatch);
    }
    channels.closeTextFile(1);
    return 0;
}
