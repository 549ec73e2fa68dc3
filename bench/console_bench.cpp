// Drawing costs of the console on the scripted device: one status line, and a redraw of the
// 13 x 56 site window as the viewport does it after every arrow key.
#include "console/console.h"
#include "tests/support/scripted_device.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using vorna::testing::ScriptedConsole;

void writeLine80(benchmark::State& state) {
    ScriptedConsole harness;
    const std::string line(80, '\xb0');
    for (auto _ : state) {
        harness.console.moveCursor(5, 1);
        harness.console.writeText(line, true);
        benchmark::DoNotOptimize(harness.console.screen());
    }
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(writeLine80);

void redrawSiteWindow(benchmark::State& state) {
    ScriptedConsole harness;
    const std::string row(56, '\xb0');
    harness.console.setColors(15, 6);
    for (auto _ : state) {
        for (int i = 0; i < 13; ++i) {
            harness.console.moveCursor(5 + i, 23);
            harness.console.writeText(row, true);
        }
        benchmark::DoNotOptimize(harness.console.screen());
    }
    state.SetItemsProcessed(state.iterations() * 13 * 56);
}
BENCHMARK(redrawSiteWindow);

} // namespace
