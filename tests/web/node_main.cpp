// The test programs' main under node. Each test begins with the stand-in of the browser's
// storage empty, as in a browser of its own (node_environment.js). The status leaves by an
// explicit exit: once the page's storage has suspended the program, the runtime no longer
// hears what main returns.
#include <cstdlib>
#include <emscripten.h>
#include <gtest/gtest.h>

namespace {

class EmptyStorageAtEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        emscripten_run_script("globalThis.vornaStandIns.clear()");
    }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyStorageAtEachTest);
    std::exit(RUN_ALL_TESTS());
}
