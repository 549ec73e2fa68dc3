#include "platform/cp437.h"

#include <array>
#include <gtest/gtest.h>
#include <iconv.h>
#include <string>

namespace vorna {
namespace {

struct GlyphCase {
    std::uint8_t byte;
    char32_t glyph;
};

TEST(Cp437Glyphs, CharacteristicBytesShowAsThePcShowsThem) {
    const GlyphCase cases[] = {
        {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {13, U'\u266A'},  {27, U'\u2190'},
        {65, U'A'},       {127, U'\u2302'}, {128, U'\u00C7'}, {176, U'\u2591'}, {177, U'\u2592'},
        {205, U'\u2550'}, {219, U'\u2588'}, {227, U'\u03C0'}, {254, U'\u25A0'}, {255, U'\u00A0'},
    };
    for (const auto& [byte, glyph] : cases) {
        EXPECT_EQ(cp437ToUnicode(byte), glyph) << "byte " << int{byte};
    }
    EXPECT_EQ(cp437ToUtf8(176), "\u2591");
}

// The C library's own code page 437 converter is an independent reference for bytes 32 to
// 126 and 128 to 255 (it maps 0 to 31 and 127 to control characters, not to glyphs).
TEST(Cp437Glyphs, PrintableBytesAgreeWithTheSystemConverter) {
    // Naming the byte order keeps iconv from writing a byte order mark, which would fill the
    // four-byte buffer before the character.
    const iconv_t converter = iconv_open("UTF-32LE", "IBM437");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        GTEST_SKIP() << "the C library has no code page 437 converter";
    }
    for (int byte = 32; byte < 256; ++byte) {
        if (byte == 127) {
            continue;
        }
        char in = static_cast<char>(byte);
        std::array<unsigned char, 4> out{};
        // iconv advances both pointers and lowers both counts, so they are set up afresh for each
        // byte.
        char* inPointer = &in;
        std::size_t inLeft = 1;
        auto* outPointer = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = out.size();
        ASSERT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft),
                  static_cast<std::size_t>(-1))
            << "byte " << byte;
        // The lowest byte comes first: for byte 176 the output 91 25 00 00 joins to 0x2591.
        const char32_t reference =
            static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(byte)), reference) << "byte " << byte;
    }
    iconv_close(converter);
}

TEST(Cp437Glyphs, EveryByteComesBackFromItsGlyph) {
    // The round trip holds only if these 255 glyphs all differ; byte 255 therefore gives a
    // no-break space, distinct from the blank of byte 32.
    for (int byte = 1; byte < 256; ++byte) {
        const auto glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(unicodeToCp437(glyph), byte) << "byte " << byte;
    }
    // Byte 0 shows as a blank, so its glyph reads back as the blank.
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(0)), 32);
    EXPECT_EQ(unicodeToCp437(U'\u4E2D'), std::nullopt);
}

TEST(Cp437Glyphs, AsciiStandInsArePrintableAndKeepTheGroundKindsApart) {
    for (int byte = 0; byte < 256; ++byte) {
        const char standIn = cp437ToAscii(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(standIn >= 32 && standIn < 127) << "byte " << byte;
    }
    EXPECT_EQ(cp437ToAscii('x'), 'x');
    EXPECT_EQ(cp437ToAscii(130), 'e');
    // Unexcavated ground, ground outside the dig area and the plan's blocks must differ.
    EXPECT_NE(cp437ToAscii(176), cp437ToAscii(177));
    EXPECT_NE(cp437ToAscii(177), cp437ToAscii(219));
    EXPECT_NE(cp437ToAcsLetter(176), cp437ToAcsLetter(177));
    EXPECT_EQ(cp437ToAcsLetter(196), 'q');
    // Byte 201 is a double-line corner, yet it takes the letter of the single-line one.
    EXPECT_EQ(cp437ToAcsLetter(201), 'l');
    EXPECT_EQ(cp437ToAcsLetter(65), std::nullopt);
}

} // namespace
} // namespace vorna
