#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang with address and undefined-behaviour
# sanitizers) and runs each for the given number of seconds over its committed seed corpus.
# Fails on a crash, a sanitizer report, a leak or a time-out.
# Usage: scripts/run-fuzzers.sh [seconds per target, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "run-fuzzers: seconds must be a positive whole number, got '$seconds'" >&2
    exit 2
fi
targets=(fuzz_scan_number fuzz_read_field fuzz_key_decoder)
build=build/fuzz
jobs=$(nproc 2>/dev/null || echo 2)

echo "== fuzz: configure, build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-fuzz-run-XXXXXX")
trap 'rm -rf "$work"' EXIT

status=0
for target in "${targets[@]}"; do
    echo "== fuzz: $target for ${seconds}s"
    # New inputs go to a scratch corpus; the committed seeds are only read.
    mkdir -p "$work/$target" "$work/$target-artifacts"
    # The outer timeout is a backstop should the fuzzer itself hang.
    if ! timeout --kill-after=10 $((seconds + 60)) \
        "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/$target-artifacts/" \
        "$work/$target" "tests/fuzz/corpus/$target" >"$work/$target.log" 2>&1; then
        status=1
        echo "run-fuzzers: $target failed; last lines of its log:" >&2
        tail -n 40 "$work/$target.log" >&2
        for artifact in "$work/$target-artifacts"/*; do
            [ -e "$artifact" ] || continue
            mkdir -p "$build/artifacts"
            cp "$artifact" "$build/artifacts/"
            echo "run-fuzzers: input kept as $build/artifacts/$(basename "$artifact")" >&2
        done
        continue
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
        "$work/$target.log" | sed "s/^/  $target /"
done
exit "$status"
