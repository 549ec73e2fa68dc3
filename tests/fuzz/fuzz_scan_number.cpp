// Feeds arbitrary text to the number syntax and checks what a scan promises; every value
// read is then put through the three number forms and read back.
#include "console/number_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 5> masks = {"$$######,", "$$#####,", "###", "####", "#####"};

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkForms(float value) {
    if (!std::isfinite(value)) {
        return;
    }
    const std::string free = vorna::formatNumber(value);
    check(free.size() >= 2 && (free[0] == ' ' || free[0] == '-'));
    const std::string record = vorna::formatRecord(value);
    const vorna::NumberScan back = vorna::scanNumber(record);
    check(back.found && back.length == record.size() && back.error == vorna::NumberError::none);
    // Seven significant digits keep a normal value within a few parts in ten million.
    if (std::fabs(value) >= std::numeric_limits<float>::min()) {
        check(std::fabs(back.value - value) <= std::fabs(value) * 1.0e-6F);
    }
    for (const std::string_view mask : masks) {
        const std::string picture = vorna::formatPicture(mask, value);
        check(picture.size() >= mask.size());
        check(picture.size() == mask.size() || picture[0] == '%');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vorna::NumberScan scan = vorna::scanNumber(text);
    check(scan.length <= size);
    check(scan.found || (scan.length == 0 && scan.value == 0.0F));
    check(!scan.found || scan.length > 0);
    check(scan.error == vorna::NumberError::none || scan.value == 0.0F);
    check(std::isfinite(scan.value));
    checkForms(scan.value);

    if (size >= sizeof(float)) {
        float raw = 0.0F;
        std::memcpy(&raw, data, sizeof raw);
        checkForms(raw);
    }
    return 0;
}
