#!/usr/bin/env bash
# Builds the game for the web with the core's test suites (preset "web-tests"), runs the suites
# under node, and plays the page in headless Chromium and Firefox ESR against the game itself on
# the scripted device (web_reference, built in the given native build), then watches the tests'
# recordings in the page in Chromium, and plays it there with its Screen reader setting by a player
# who reads only the page's live regions. A browser that is not installed is skipped with a
# message; scripts/dependencies.sh installs both.
# Usage: scripts/run-web-tests.sh [native build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."

native=${1:-build/release}
jobs=$(nproc 2>/dev/null || echo 2)

echo "== web: configure, build, the core's suites under node"
cmake --preset web-tests >/dev/null
cmake --build --preset web-tests -j "$jobs"
ctest --preset web-tests -j "$jobs"

cmake --build "$native" -j "$jobs" --target web_reference
status=0
for browser in chromium firefox; do
    echo "== web: the page in $browser"
    result=0
    tests/web/page_test.py "$browser" build/web-tests/site "$native/tests/web/web_reference" ||
        result=$?
    if [ "$result" -eq 77 ]; then
        echo "run-web-tests: $browser is not installed; its checks were skipped"
    elif [ "$result" -ne 0 ]; then
        status=1
    fi
done
echo "== web: recordings in the page in chromium"
result=0
tests/web/replay_test.py build/web-tests/site "$native/tests/web/web_reference" || result=$?
if [ "$result" -eq 77 ]; then
    echo "run-web-tests: chromium is not installed; the recordings' checks were skipped"
elif [ "$result" -ne 0 ]; then
    status=1
fi
echo "== web: the page with its Screen reader setting in chromium"
result=0
tests/web/screen_reader_page_test.py build/web-tests/site || result=$?
if [ "$result" -eq 77 ]; then
    echo "run-web-tests: chromium is not installed; the screen reader's checks were skipped"
elif [ "$result" -ne 0 ]; then
    status=1
fi
exit "$status"
