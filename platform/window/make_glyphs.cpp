// vorna_make_glyphs PREFERRED_PSF FALLBACK_HEX OUT_CPP: writes the table of the 256 code page 437
// glyphs, from the PC screen font where it has a glyph and the hex font elsewhere. Nothing is
// written unless every byte has a glyph.
#include "platform/window/font_reader.h"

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: vorna_make_glyphs PREFERRED_PSF FALLBACK_HEX OUT_CPP\n";
        return 2;
    }
    const std::string psfName = argv[1];
    const std::string hexName = argv[2];
    std::ifstream psfFile(psfName, std::ios::binary);
    std::ifstream hexFile(hexName);
    if (!psfFile || !hexFile) {
        std::cerr << (psfFile ? hexName : psfName) << ": cannot be read\n";
        return 1;
    }
    const std::string psfBytes{std::istreambuf_iterator<char>(psfFile), {}};
    const vorna::FontGlyphs preferred = vorna::readPsf1Font(psfBytes);
    const vorna::FontGlyphs fallback = vorna::readHexFont(hexFile);
    const vorna::GlyphChoices choices = vorna::chooseGlyphs(preferred, fallback);
    const bool preferredRead = report(psfName, preferred.problems);
    const bool fallbackRead = report(hexName, fallback.problems);
    if (!preferredRead || !fallbackRead || !report("glyph table", choices.problems)) {
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << vorna::glyphTableSource(choices);
    if (!out.flush()) {
        std::cerr << argv[3] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
