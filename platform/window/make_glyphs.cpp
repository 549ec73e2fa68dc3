// vorna_make_glyphs OUT_CPP FONT...: writes the table of the 256 code page 437 glyphs from a
// chain of fonts, best first, each a PC screen font (PSF version 1) or a font in the hex format.
// Nothing is written unless every byte has a glyph of its own.
#include "platform/window/font_reader.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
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
    if (argc < 3) {
        std::cerr << "usage: vorna_make_glyphs OUT_CPP FONT...\n";
        return 2;
    }
    std::vector<vorna::FontGlyphs> chain;
    std::vector<std::string> names;
    bool read = true;
    for (int argument = 2; argument < argc; ++argument) {
        const std::string file = argv[argument];
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << file << ": cannot be read\n";
            return 1;
        }
        chain.push_back(vorna::readFont(std::string{std::istreambuf_iterator<char>(in), {}}));
        names.push_back(fontName(file));
        read = report(file, chain.back().problems) && read;
    }
    const vorna::GlyphChoices choices = vorna::chooseGlyphs(chain);
    if (!read || !report("glyph table", choices.problems)) {
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << vorna::glyphTableSource(choices, names);
    if (!out.flush()) {
        std::cerr << argv[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
