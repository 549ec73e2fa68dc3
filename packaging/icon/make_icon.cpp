// make_icon DRAWINGS OUT_DIR SIZE...: writes the icon theme's files under OUT_DIR:
// scalable/apps/vorna.svg from the largest drawing, and NxN/apps/vorna.png for each size N from
// the largest drawing that N is a multiple of, so that every pixel stays crisp.
// make_icon --window-icon DRAWINGS OUT_CPP SIZE: writes the window's icon, the drawing of that
// size, as C++ source.
// make_icon --maskable DRAWINGS OUT_PNG SIZE: writes a maskable icon of SIZE pixels from the
// largest drawing, for a web app's manifest.
#include "packaging/icon/icon_image.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

// Makes the missing folders above the path and replaces an older file whole. A failure throws with
// the path in its text, which the callers' catch blocks turn into a message and exit status 1.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << bytes;
    // Output is buffered, so a full disk may show only once it is flushed. A file that could not
    // be opened is caught here too, since its stream has already failed.
    if (!stream.flush()) {
        throw std::runtime_error(path.string() + ": cannot be written");
    }
}

// The error leaves out the path because each caller puts it before the message.
std::vector<vorna::icon::Drawing> readDrawings(const char* path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot be read");
    }
    std::ostringstream text;
    // An empty file inserts nothing and leaves the text empty, which parseDrawings refuses as
    // holding no drawing.
    text << stream.rdbuf();
    return vorna::icon::parseDrawings(text.str());
}

int writeWindowIcon(const char* drawingsPath, const char* out, const std::string& size) {
    try {
        const auto drawings = readDrawings(drawingsPath);
        // Sizes are compared as text, so "32" finds a drawing of 32 pixels while "032" or "32px"
        // finds none.
        const auto drawing = std::find_if(drawings.begin(), drawings.end(), [&](const auto& d) {
            return std::to_string(d.size) == size;
        });
        if (drawing == drawings.end()) {
            throw std::runtime_error("no drawing of " + size + " pixels");
        }
        writeFile(out, vorna::icon::windowIconSource(*drawing));
    } catch (const std::exception& error) {
        std::cerr << drawingsPath << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}

int writeMaskableIcon(const char* drawingsPath, const char* out, const char* size) {
    try {
        const auto drawings = readDrawings(drawingsPath);
        // Safe to dereference below, as parseDrawings throws rather than return an empty list.
        const auto largest =
            std::max_element(drawings.begin(), drawings.end(),
                             [](const auto& a, const auto& b) { return a.size < b.size; });
        const int pixels = std::atoi(size);
        // Text that is no number is read as 0 and so ends here too, because a drawing has at least
        // one pixel a row.
        if (pixels < largest->size) {
            throw std::runtime_error("a maskable icon of " + std::string(size) +
                                     " pixels is smaller than the drawing");
        }
        writeFile(out, vorna::icon::maskablePngImage(*largest, pixels));
    } catch (const std::exception& error) {
        std::cerr << drawingsPath << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The two option forms are tested before the general one, which would take the option for the
    // path of the drawings.
    if (argc == 5 && std::string_view(argv[1]) == "--window-icon") {
        return writeWindowIcon(argv[2], argv[3], argv[4]);
    }
    if (argc == 5 && std::string_view(argv[1]) == "--maskable") {
        return writeMaskableIcon(argv[2], argv[3], argv[4]);
    }
    if (argc < 3) {
        std::cerr << "usage: make_icon DRAWING OUT_DIR SIZE...\n"
                     "       make_icon --window-icon DRAWING OUT_CPP SIZE\n"
                     "       make_icon --maskable DRAWING OUT_PNG SIZE\n";
        return 2;
    }
    try {
        const auto drawings = readDrawings(argv[1]);
        const std::filesystem::path out = argv[2];
        // Of several drawings of the largest size, the first is taken.
        const auto largest =
            std::max_element(drawings.begin(), drawings.end(),
                             [](const auto& a, const auto& b) { return a.size < b.size; });
        writeFile(out / "scalable/apps/vorna.svg", vorna::icon::svgImage(*largest));
        // With no sizes given, only the SVG is written. A size that fails ends the run, and the
        // files written before it stay.
        for (int i = 3; i < argc; ++i) {
            const int size = std::atoi(argv[i]);
            // Points into `drawings`, which must stay unchanged while it is used.
            const vorna::icon::Drawing* drawing = vorna::icon::drawingFor(drawings, size);
            if (!drawing) {
                throw std::runtime_error("no drawing scales to " + std::string(argv[i]));
            }
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            // The division leaves no remainder, as drawingFor picks only sizes that divide: with
            // drawings of 16 and 32 pixels, 48 takes the one of 16 at scale 3.
            writeFile(out / folder / "apps/vorna.png",
                      vorna::icon::pngImage(*drawing, size / drawing->size));
        }
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
