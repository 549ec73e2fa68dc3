/*
 * Checks the data files in the source tree, first against a fresh conversion of their sources and
 * then for what the game needs from their contents. Fields are read through Channels, and site
 * rows are then trimmed by cut before they are measured or compared. The site tests run once per
 * site number, while the template and the best game file have one test each. Nothing is written to
 * the data directory; converted files go to a temporary folder.
 */
#include "console/text_file.h"
#include "data/tools/data_sources.h"
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using vorna::testing::sourceDirectory;

std::filesystem::path dataDirectory() {
    return sourceDirectory() / "data";
}

// The fields of a shipped file, read the way the game reads them.
std::vector<std::string> readTextFields(const std::string& name, int count) {
    // Fields come back in file order, so a caller that needs only the leading ones can ask for a
    // smaller count.
    vorna::Channels channels(dataDirectory());
    channels.openTextFile(name, 1, vorna::FileMode::reading);
    std::vector<std::string> fields;
    for (int i = 0; i < count; ++i) {
        fields.push_back(channels.readField(1, vorna::asText));
    }
    channels.closeTextFile(1);
    return fields;
}

// Characters 2 to 79 of a site field, as the game keeps them.
std::string cut(const std::string& field) {
    // The length test comes first because substr throws when its start lies past the end, as it
    // would for an empty field. A plan field of a bar and 40 characters gives 40.
    return field.size() < 2 ? "" : field.substr(1, 78);
}

bool blankAt(const std::string& text, std::size_t index) {
    // Positions past the end count as blank, so a row shorter than expected can still be compared
    // without reading outside it.
    return index >= text.size() || text[index] == ' ';
}

TEST(ShippedData, FilesAreExactlyWhatTheSourcesGive) {
    vorna::testing::TemporaryFolder out;
    const auto conversion = vorna::data::convertSources(dataDirectory() / "src");
    // Without this stop, a failed conversion would show up as a confusing list of missing or
    // differing files.
    ASSERT_TRUE(conversion.problems.empty()) << conversion.problems.front();

    std::set<std::string> made;
    for (const auto& file : conversion.files) {
        out.writeFile(file.name, file.bytes);
        made.insert(file.name);
    }
    std::set<std::string> shipped;
    for (const auto& entry : std::filesystem::directory_iterator(dataDirectory())) {
        const std::string name = entry.path().filename().string();
        // Only names that begin with VORNA. are compared, which leaves out the src folder and
        // other entries.
        if (name.rfind("VORNA.", 0) == 0) {
            shipped.insert(name);
        }
    }
    // Comparing the sets catches both a shipped file that no source makes and a source whose file
    // was not shipped. The test goes on after a mismatch, so differing contents are reported too.
    EXPECT_EQ(shipped, made);
    for (const auto& name : made) {
        // Binary mode keeps line ends and control codes as stored, since the comparison is byte
        // for byte.
        std::ifstream stream(dataDirectory() / name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(stream), {}};
        EXPECT_EQ(bytes, out.readFile(name))
            << name << " differs from its source; rebuild it with the vorna_data target";
    }
}

class ShippedSite : public ::testing::TestWithParam<int> {};

TEST_P(ShippedSite, ReadsAsAPlanATitleAndATrueHalfScalePanel) {
    const auto fields = readTextFields("VORNA.S" + std::to_string(GetParam()), 23);
    std::vector<std::string> plan;
    for (int row = 0; row < 10; ++row) {
        // The plan rows are the first ten fields, the title is field 14 and the panel rows are
        // fields 17 to 21, all counted from 0.
        plan.push_back(cut(fields[static_cast<std::size_t>(row)]));
        EXPECT_EQ(plan.back().size(), 40u) << "plan row " << row + 1;
        EXPECT_EQ(plan.back().find_first_of("\xB0\xB1\x7Fo+"), std::string::npos)
            << "plan row " << row + 1 << " holds a character with a meaning on the surface";
    }
    const std::string title = cut(fields[14]);
    EXPECT_GE(title.size(), 1u);
    EXPECT_LE(title.size(), 39u);
    std::vector<std::string> panel;
    for (int row = 0; row < 5; ++row) {
        panel.push_back(cut(fields[static_cast<std::size_t>(17 + row)]));
        EXPECT_EQ(panel.back().size(), 20u) << "panel row " << row + 1;
        EXPECT_EQ(panel.back().find('x'), std::string::npos) << "panel row " << row + 1;
    }
    for (std::size_t k = 0; k < 5; ++k) {
        for (std::size_t m = 0; m < 20; ++m) {
            // A panel cell is blank exactly when all four plan cells beneath it are. For k = 2 and
            // m = 3 these are plan rows 5-6, columns 7-8, counted from 1.
            const bool blockBlank =
                blankAt(plan[2 * k], 2 * m) && blankAt(plan[2 * k], 2 * m + 1) &&
                blankAt(plan[2 * k + 1], 2 * m) && blankAt(plan[2 * k + 1], 2 * m + 1);
            EXPECT_EQ(blankAt(panel[k], m), blockBlank)
                << "panel row " << k + 1 << ", column " << m + 1;
        }
    }
}

TEST_P(ShippedSite, TreasureGroundHoldsPartOfTheBuilding) {
    // The treasure lies in plan columns 2 to 25; a plan that is empty there gives the player
    // nothing to find his way by.
    const auto fields = readTextFields("VORNA.S" + std::to_string(GetParam()), 10);
    int drawn = 0;
    for (const auto& field : fields) {
        const std::string row = cut(field);
        // Indexes 1 to 24 are columns 2 to 25, which over ten rows makes 240 cells. Full top and
        // bottom walls alone would give 48 drawn cells, enough for the minimum of 40.
        for (std::size_t column = 1; column < 25; ++column) {
            drawn += blankAt(row, column) ? 0 : 1;
        }
    }
    EXPECT_GE(drawn, 40);
}

// The end of Range is excluded, so this runs sites 1 to 10.
INSTANTIATE_TEST_SUITE_P(AllSites, ShippedSite, ::testing::Range(1, 11));

// Rows and columns count from 1 and lastColumn is included; figure serves only to name the cell in
// a failure message.
struct FigureCells {
    const char* figure;
    int row;
    int firstColumn;
    int lastColumn;
};

// Cells the game writes over the template; a label there would be covered or would spoil the
// figure.
constexpr FigureCells figureCells[] = {
    {"site title", 2, 40, 78},       {"expedition", 18, 66, 69},
    {"panel plan row 1", 18, 3, 22}, {"panel plan row 2", 19, 3, 22},
    {"panel plan row 3", 20, 3, 22}, {"panel plan row 4", 21, 3, 22},
    {"panel plan row 5", 22, 3, 22}, {"feet across", 19, 29, 32},
    {"feet down", 20, 29, 32},       {"units this action", 20, 54, 57},
    {"total units", 21, 53, 57},     {"cost this action", 20, 72, 79},
    {"total cost", 21, 71, 79},      {"money", 22, 71, 79},
};

TEST(ShippedTemplate, LeavesEveryFigureCellBlankAndFillsTheBriefing) {
    const auto lines = readTextFields("VORNA.SCR", 23);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 80u) << "line " << i + 1;
    }
    for (const auto& cells : figureCells) {
        // The table counts from 1 and the strings from 0: "feet across" in row 19, columns 29 to
        // 32, is lines[18], indexes 28 to 31. A line that ends before these cells passes, as
        // blankAt takes them for blank.
        const std::string& line = lines[static_cast<std::size_t>(cells.row - 1)];
        for (int column = cells.firstColumn; column <= cells.lastColumn; ++column) {
            EXPECT_TRUE(blankAt(line, static_cast<std::size_t>(column - 1)))
                << cells.figure << ": row " << cells.row << ", column " << column;
        }
    }
    // The briefing is repainted from these lines; a short one would leave a ragged box.
    for (std::size_t row = 4; row <= 16; ++row) {
        EXPECT_GE(lines[row - 1].size(), 68u) << "line " << row;
    }
    const bool named = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("VORNA") != std::string::npos;
    });
    EXPECT_TRUE(named);
}

TEST(ShippedBestGame, ReadsAsZero) {
    vorna::Channels channels(dataDirectory());
    channels.openTextFile("VORNA.TOP", 1, vorna::FileMode::reading);
    // Zero has an exact float form, so a plain equality test is enough here.
    EXPECT_EQ(channels.readField(1, vorna::asNumber), 0.0f);
    channels.closeTextFile(1);
}

} // namespace
