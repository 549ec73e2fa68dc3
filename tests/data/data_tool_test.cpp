/*
 * Checks how text sources become the game's data files by reading the converted bytes back through
 * Channels, so the tests judge what a reader of the files receives. The site tests start from one
 * well-formed source, kept as a vector of lines so that a test can alter a row by index before the
 * lines are joined and handed to convertSource. Accepted sources are compared field by field, and
 * refused ones by the wording of the reported problems. The last test does the same for the screen
 * template, in both directions.
 */
#include "console/text_file.h"
#include "data/tools/data_sources.h"
#include "tests/support/game_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using vorna::data::convertSource;

// A small site whose panel is the half scale of its plan: a walled yard.
std::vector<std::string> validSite() {
    // The tests below depend on this layout: title text at index 2, plan rows at 4 to 13, panel
    // rows at 15 to 19. A line added ahead of these shifts the indexes that planLine, panelLine
    // and the direct edits use.
    std::vector<std::string> lines = {"# a walled yard", "[title]", "|THE YARD|", "[plan]"};
    lines.push_back("|" + std::string(40, '#') + "|");
    for (int row = 2; row <= 9; ++row) {
        lines.push_back("|#" + std::string(38, ' ') + "#|");
    }
    lines.push_back("|" + std::string(40, '#') + "|");
    lines.push_back("[panel]");
    lines.push_back("|" + std::string(20, '-') + "|");
    // Panel row 2 stands for plan rows 3 and 4, which are drawn only in columns 1 and 40, so only
    // its end cells are marked. The outer bars delimit the source line, hence the doubled bar at
    // each end.
    for (int row = 2; row <= 4; ++row) {
        lines.push_back("||" + std::string(18, ' ') + "||");
    }
    lines.push_back("|" + std::string(20, '-') + "|");
    lines.insert(lines.end(), {"[notes]", "|Place: here, near the road|", "||", "||", "||",
                               "[survey]", "|  indented|", "||", "[record]", "||"});
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Source lines of the valid site's plan and panel rows, counted from 1.
std::size_t planLine(std::size_t row) {
    // The result is an index from 0 into the vector: row 1 gives 4, just after the [plan] header
    // at 3.
    return 3 + row;
}
std::size_t panelLine(std::size_t row) {
    return 14 + row;
}

// Sends the bytes through a real file and reads count fields in order, so that quotes, commas and
// line ends are interpreted by the reader and not by the test.
std::vector<std::string> readBack(const std::string& bytes, int count) {
    vorna::testing::TemporaryFolder folder;
    folder.writeFile("FIELDS", bytes);
    vorna::Channels channels(folder.path());
    channels.openTextFile("FIELDS", 1, vorna::FileMode::reading);
    std::vector<std::string> fields;
    for (int i = 0; i < count; ++i) {
        fields.push_back(channels.readField(1, vorna::asText));
    }
    channels.closeTextFile(1);
    return fields;
}

TEST(EncodeField, EveryFieldReadsBackWhole) {
    // Covers outer blanks, commas, an empty text and bytes above 127. A text that came back as two
    // fields would shift the ones after it, so the whole list is compared at once.
    const std::vector<std::string> texts = {
        "PLAIN", "  LEADING", "TRAILING  ", "A, B, C", " ", "", "|  ROW  ", "\xDB\xDB  \xBA",
    };
    std::string bytes;
    for (const auto& text : texts) {
        bytes += vorna::data::encodeField(text) + "\r\n";
    }
    EXPECT_EQ(readBack(bytes, static_cast<int>(texts.size())), texts);
}

TEST(ConvertSource, SiteBecomesTwentyThreeFieldsWithTheirFiller) {
    const auto result = convertSource("site4.txt", joined(validSite()));
    // The message is built only when the assertion fails, so front() is never called on an empty
    // list.
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    EXPECT_EQ(result.file.name, "VORNA.S4");
    // The 23 fields are ten plan rows, four notes, the title, two survey lines, five panel rows
    // and the record; the source has the title first instead. The compared fields keep their
    // opening bar and lose the closing one.
    const auto fields = readBack(result.file.bytes, 23);
    EXPECT_EQ(fields[0], "|" + std::string(40, '#'));
    EXPECT_EQ(fields[1], "|#" + std::string(38, ' ') + "#");
    EXPECT_EQ(fields[10], "|Place: here, near the road");
    EXPECT_EQ(fields[14], "|THE YARD");
    EXPECT_EQ(fields[15], "|  indented");
    EXPECT_EQ(fields[18], "||" + std::string(18, ' ') + "|");
    EXPECT_EQ(fields[22], "|");
}

TEST(ConvertSource, DrawingsMapToCodePage437) {
    auto lines = validSite();
    lines[planLine(2)] = "|#" + std::string(36, ' ') + "█▓#|";
    lines[planLine(3)] = "|#" + std::string(36, ' ') + "╔═#|";
    // The panel has to follow the plan edit. The new mark in plan row 3, column 38 falls in panel
    // row 2, column 19, which covers plan rows 3-4, columns 37-38; left blank, that cell would be
    // reported as a mismatch.
    lines[panelLine(2)] = "||" + std::string(17, ' ') + "▀||";
    const auto result = convertSource("site1.txt", joined(lines));
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    const auto fields = readBack(result.file.bytes, 23);
    EXPECT_EQ(fields[1], "|#" + std::string(36, ' ') + "\xDB\xB2#");
    EXPECT_EQ(fields[2], "|#" + std::string(36, ' ') + "\xC9\xCD#");
    EXPECT_EQ(fields[18], "||" + std::string(17, ' ') + "\xDF|");
}

struct BadSite {
    const char* what;
    std::function<void(std::vector<std::string>&)> change;
    const char* problem;
};

TEST(ConvertSource, RefusesSitesTheGameWouldMisread) {
    // The opening bar sits at index 0 of a row, so an index within a row equals its column.
    // Marking plan row 6 at index 10 therefore changes column 10, which belongs to panel row 3,
    // column 5.
    const std::vector<BadSite> cases = {
        {"short plan row", [](auto& l) { l[planLine(3)] = "|#" + std::string(38, ' ') + "|"; },
         "plan line 3 is 39 characters wide, not 40"},
        {"nine plan rows", [](auto& l) { l.erase(l.begin() + 7); }, "holds 9 lines, not 10"},
        {"no title", [](auto& l) { l.erase(l.begin() + 1, l.begin() + 3); },
         "needs exactly one [title] section"},
        {"long title", [](auto& l) { l[2] = "|" + std::string(40, 'T') + "|"; }, "outside 1 to 39"},
        {"no code page 437 form", [](auto& l) { l[2] = "|THE ¤ YARD|"; },
         "character 5 '¤' has no code page 437 form"},
        {"end-of-file mark", [](auto& l) { l[2] = "|EAST →|"; }, "is code 26, which ends the file"},
        {"double quote", [](auto& l) { l[2] = "|THE \"YARD\"|"; }, "would end a quoted field"},
        {"probe mark in plan", [](auto& l) { l[planLine(5)][10] = 'o'; },
         "'o' means something else"},
        {"treasure mark in panel", [](auto& l) { l[panelLine(3)][5] = 'x'; },
         "'x' means something else"},
        {"panel drawn on open ground", [](auto& l) { l[panelLine(3)][4] = '*'; },
         "panel row 3, column 4 is drawn but plan rows 5-6, columns 7-8 are open ground"},
        {"plan drawn under blank panel", [](auto& l) { l[planLine(6)][10] = '*'; },
         "panel row 3, column 5 is blank but plan rows 5-6, columns 9-10 are not"},
        {"unknown section", [](auto& l) { l.push_back("[legend]"); }, "unknown section [legend]"},
        {"line without bars", [](auto& l) { l[2] = "THE YARD"; }, "expected a [section]"},
    };
    for (const auto& bad : cases) {
        // A fresh site for each case keeps one edit from leaking into the next.
        auto lines = validSite();
        bad.change(lines);
        const auto result = convertSource("site2.txt", joined(lines));
        std::string all;
        for (const auto& problem : result.problems) {
            all += problem + "\n";
        }
        // One edit can raise several problems, so the expected text may stand anywhere in the
        // joined list.
        EXPECT_NE(all.find(bad.problem), std::string::npos) << bad.what << ":\n" << all;
    }
}

TEST(ConvertSource, TemplateLinesKeepTheirBlanksAndFitTheScreen) {
    std::vector<std::string> lines = {"[screen]"};
    for (int row = 1; row <= 23; ++row) {
        lines.push_back("|" + std::string(static_cast<std::size_t>(row), ' ') + "ROW, " +
                        std::to_string(row) + "   |");
    }
    const auto result = convertSource("screen.txt", joined(lines));
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    const auto fields = readBack(result.file.bytes, 23);
    EXPECT_EQ(fields[0], " ROW, 1   ");
    EXPECT_EQ(fields[22], std::string(23, ' ') + "ROW, 23   ");

    lines[5] = "|" + std::string(81, '=') + "|";
    const auto tooWide = convertSource("screen.txt", joined(lines));
    ASSERT_EQ(tooWide.problems.size(), 1u);
    EXPECT_NE(tooWide.problems.front().find("screen.txt:6: screen line 5 is 81 characters wide"),
              std::string::npos)
        << tooWide.problems.front();
}

} // namespace
