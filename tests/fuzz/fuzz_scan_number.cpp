// Feeds arbitrary text to the number syntax and checks what a scan promises; every value
// read is then put through the three number forms and read back. The two conversions the
// forms rest on are held to the standard's std::to_chars and std::from_chars on the way.
#include "console/number_format.h"
#include "console/number_syntax.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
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

// scientificText against std::to_chars, for a magnitude from the input's bytes.
void checkScientificText(double raw) {
    const double magnitude = std::fabs(raw);
    if (!std::isfinite(magnitude) || magnitude == 0.0) {
        return;
    }
    std::array<char, 48> expected{};
    std::to_chars(expected.data(), expected.data() + expected.size(), magnitude,
                  std::chars_format::scientific, vorna::scientificDecimals);
    check(vorna::scientificText(magnitude) == expected.data());
}

// nearestFloat against std::from_chars, for the input's bytes as decimal digits and an
// exponent from the first two.
void checkNearestFloat(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return;
    }
    const int exponent = static_cast<std::int8_t>(data[0]) * 4 + data[1] % 4;
    std::string digits;
    for (std::size_t i = 2; i < size; ++i) {
        digits += static_cast<char>('0' + data[i] % 10);
    }
    if (digits.find_first_not_of('0') == std::string::npos) {
        return;
    }
    const std::string spelled = digits + 'e' + std::to_string(exponent);
    float expected = 0.0F;
    const auto [end, error] =
        std::from_chars(spelled.data(), spelled.data() + spelled.size(), expected);
    (void)end;
    const std::optional<float> value = vorna::nearestFloat(digits, exponent);
    if (error == std::errc::result_out_of_range) {
        check(!value);
    } else {
        check(value && std::memcmp(&*value, &expected, sizeof expected) == 0);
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

    checkNearestFloat(data, size);
    if (size >= sizeof(double)) {
        double raw = 0.0;
        std::memcpy(&raw, data, sizeof raw);
        checkScientificText(raw);
        // Whole numbers take a way of their own.
        checkScientificText(std::trunc(raw));
        checkScientificText(std::trunc(std::fmod(raw, 1e17)));
    }
    if (size >= sizeof(float)) {
        float raw = 0.0F;
        std::memcpy(&raw, data, sizeof raw);
        checkForms(raw);
    }
    return 0;
}
