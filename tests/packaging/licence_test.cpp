#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace vorna::testing {
namespace {

// The package's copyright file repeats the licence, as the format asks: the two must not drift.
TEST(Licence, TheCopyrightFileRepeatsItWordForWord) {
    const std::string licence = readWholeFile(sourceDirectory() / "LICENSE");
    const std::string copyright = readWholeFile(sourceDirectory() / "debian/copyright");

    std::smatch holder;
    ASSERT_TRUE(std::regex_search(licence, holder, std::regex(R"(\nCopyright \(c\) (.+)\n)")));
    EXPECT_NE(copyright.find("Files: *\nCopyright: " + holder[1].str() + "\nLicense: Expat\n"),
              std::string::npos);

    // A paragraph's text lines start with a blank, and " ." stands for an empty line.
    std::smatch paragraph;
    ASSERT_TRUE(
        std::regex_search(copyright, paragraph, std::regex(R"(\nLicense: Expat\n((?: .*\n)+))")));
    std::string text = std::regex_replace(paragraph[1].str(), std::regex(R"((^|\n) \.\n)"), "$1\n");
    text = std::regex_replace(text, std::regex(R"((^|\n) )"), "$1");
    EXPECT_EQ(text, licence.substr(licence.find("Permission")));
}

} // namespace
} // namespace vorna::testing
