#include "game/flow/game.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace vorna::testing {
namespace {

using GameFileCase = std::tuple<const char*, SpecialFile>;

class SpecialGameFiles : public ::testing::TestWithParam<GameFileCase> {};

// The site file and the template are read as the game starts, the best-game file at its end.
TEST_P(SpecialGameFiles, StopTheGameAtOnceWithAnAccessError) {
    const auto [name, kind] = GetParam();
    GameFixture fixture;
    makeSpecialFile(kind, fixture.folder.path() / name);
    // Past the briefing, then Esc to the closing tally, typed ahead: the report of a file read
    // at the start drops them. A key for the report.
    fixture.device.typeAhead(" ", ControlCode::escape);
    fixture.device.answer("x");
    EXPECT_EQ(fixture.run(), endedWith(1));
    EXPECT_EQ(fixture.game.stopReason.substr(0, 26), "Path/File access error in ");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SpecialGameFiles,
                         ::testing::Combine(::testing::Values("VORNA.S1", "VORNA.SCR", "VORNA.TOP"),
                                            ::testing::ValuesIn(everySpecialFile)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param);
                             std::erase(name, '.');
                             return name + specialFileName(std::get<1>(info.param));
                         });

} // namespace
} // namespace vorna::testing
