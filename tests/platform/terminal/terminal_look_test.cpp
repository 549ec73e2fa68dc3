#include "platform/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <term.h>
#include <unistd.h>

namespace vorna {
namespace {

// The look of every byte without UTF-8 on a terminal type, as its description offers it.
TerminalLook lookWithoutUtf8(const char* type) {
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int error = 0;
    EXPECT_EQ(setupterm(type, fd, &error), OK) << type;
    const TerminalLook look = terminalLook(false, ColourDepth::colours8, terminfoString("acsc"),
                                           !terminfoString("smacs").empty());
    del_curterm(cur_term);
    ::close(fd);
    return look;
}

constexpr std::uint8_t undugGround = 176;
constexpr std::uint8_t outsideGround = 177;
constexpr std::uint8_t planBlock = 219;

// The VT100 line-drawing letters whose glyphs look like the PC's: the checkerboard and lines.
constexpr std::string_view lettersLikeThePc = "ajklmnqtuvwx";

TEST(TerminalLook, WithoutUtf8TheGroundsStayApartAndOnlyLookAlikeLinesAreDrawn) {
    for (const char* type : {"xterm-256color", "xterm", "screen", "tmux-256color", "linux", "vt100",
                             "vt220", "ansi", "dumb"}) {
        const TerminalLook look = lookWithoutUtf8(type);
        const auto& glyphs = look.glyphs;
        const auto same = [&](std::uint8_t a, std::uint8_t b) {
            return glyphs[a].bytes == glyphs[b].bytes &&
                   glyphs[a].lineDrawing == glyphs[b].lineDrawing;
        };
        EXPECT_FALSE(same(undugGround, outsideGround)) << type;
        EXPECT_FALSE(same(outsideGround, planBlock)) << type;
        EXPECT_FALSE(same(undugGround, planBlock)) << type;
        // Whatever the terminal sends in its line-drawing set stands for a VT100 letter that
        // draws what the PC draws there (never 'h', the newline symbol).
        for (int byte = 0; byte < 256; ++byte) {
            const TerminalGlyph& glyph = glyphs[static_cast<std::size_t>(byte)];
            if (glyph.lineDrawing) {
                ASSERT_EQ(glyph.bytes.size(), 1u);
                const auto letter = cp437ToAcsLetter(static_cast<std::uint8_t>(byte));
                ASSERT_TRUE(letter.has_value()) << type << " byte " << byte;
                EXPECT_NE(lettersLikeThePc.find(*letter), std::string_view::npos)
                    << type << " byte " << byte;
            } else {
                EXPECT_EQ(glyph.bytes,
                          std::string(1, cp437ToAscii(static_cast<std::uint8_t>(byte))))
                    << type << " byte " << byte;
            }
        }
    }
}

TEST(TerminalLook, WithUtf8EveryByteIsItsOwnGlyph) {
    const TerminalLook look = terminalLook(true, ColourDepth::colours256, "aaqq", true);
    EXPECT_EQ(look.glyphs[outsideGround].bytes, "\u2592");
    EXPECT_FALSE(look.glyphs[outsideGround].lineDrawing);
    EXPECT_EQ(look.glyphs['x'].bytes, "x");
    EXPECT_EQ(look.styles[0x6F], terminalStyle(0x6F, ColourDepth::colours256));
}

} // namespace
} // namespace vorna
