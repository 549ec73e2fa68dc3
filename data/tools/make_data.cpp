// vorna_make_data SOURCE_DIR OUT_DIR: writes the game's files from their readable sources.
// Nothing is written unless every source converts cleanly.
#include "data/tools/data_sources.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vorna_make_data SOURCE_DIR OUT_DIR\n";
        return 2;
    }
    const auto conversion = vorna::data::convertSources(argv[1]);
    if (!conversion.problems.empty()) {
        for (const auto& problem : conversion.problems) {
            std::cerr << problem << '\n';
        }
        return 1;
    }
    const std::filesystem::path out = argv[2];
    for (const auto& file : conversion.files) {
        std::ofstream stream(out / file.name, std::ios::binary | std::ios::trunc);
        stream << file.bytes;
        if (!stream.flush()) {
            std::cerr << (out / file.name).string() << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}
