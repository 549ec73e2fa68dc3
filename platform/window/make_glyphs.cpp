// vorna_make_glyphs OUT_CPP --in-byte-order FONT: writes the table of the 256 code page 437
// glyphs from a PC screen font (PSF version 1) that holds them in the PC's byte order, as the
// VGA's own font does.
// vorna_make_glyphs OUT_CPP FONT...: writes it from a chain of fonts, best first, each a PC
// screen font or a font in the hex format.
// Nothing is written unless every byte has a glyph of its own.
#include "platform/window/font_reader.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool report(const std::string& name, const std::vector<std::string>& problems) {
    for (const auto& problem : problems) {
        std::cerr << name << ": " << problem << '\n';
    }
    return problems.empty();
}

// The font's name for the table's comments: its file's name without the extensions.
std::string fontName(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    return name.substr(0, name.find('.'));
}

} // namespace

int main(int argc, char** argv) {
    const bool inByteOrder = argc == 4 && std::string_view(argv[2]) == "--in-byte-order";
    if (argc < 3 || (!inByteOrder && std::string_view(argv[2]).starts_with("--"))) {
        std::cerr << "usage: vorna_make_glyphs OUT_CPP --in-byte-order FONT\n"
                     "       vorna_make_glyphs OUT_CPP FONT...\n";
        return 2;
    }
    std::vector<vorna::FontGlyphs> fonts;
    std::vector<std::string> names;
    bool read = true;
    for (int argument = inByteOrder ? 3 : 2; argument < argc; ++argument) {
        const std::string file = argv[argument];
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << file << ": cannot be read\n";
            return 1;
        }
        fonts.push_back(vorna::readFont(std::string{std::istreambuf_iterator<char>(in), {}}));
        names.push_back(fontName(file));
        read = report(file, fonts.back().problems) && read;
    }
    const vorna::GlyphChoices choices =
        inByteOrder ? vorna::glyphsInByteOrder(fonts.front()) : vorna::chooseGlyphs(fonts);
    if (!read || !report(inByteOrder ? argv[3] : "glyph table", choices.problems)) {
        return 1;
    }
    const std::string about =
        inByteOrder ? "The 256 glyphs of " + names.front() +
                          ", the VGA's own font, byte n from the font's glyph n."
                    : "The glyphs of a chain of fonts, each byte's from the first that has it.";
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << vorna::glyphTableSource(choices, names, about);
    if (!out.flush()) {
        std::cerr << argv[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
