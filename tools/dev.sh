#!/usr/bin/env bash
# One entry point for building, running and testing Quillet from a clone.
#   tools/dev.sh run     install what is needed, build, start Quillet
#   tools/dev.sh test    install what is needed, build, run every test
#   tools/dev.sh asan    the tests again under AddressSanitizer and UBSan
#   tools/dev.sh bench   the benchmarks, in an optimised build
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
run)
    bash tools/install-deps.sh
    cmake --preset release >/dev/null
    cmake --build --preset release -j"$jobs"
    if [ -x build/release/bin/quillet ]; then
        exec build/release/bin/quillet
    fi
    exec build/release/bin/quillet-list
    ;;
test)
    bash tools/install-deps.sh
    cmake --preset dev >/dev/null
    cmake --build --preset dev -j"$jobs"
    ctest --preset dev -j"$jobs"
    ;;
asan)
    bash tools/install-deps.sh
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j"$jobs"
    ctest --preset asan -j"$jobs"
    ;;
bench)
    bash tools/install-deps.sh
    cmake --preset release >/dev/null
    cmake --build --preset release -j"$jobs" --target bench
    ;;
*)
    echo "usage: tools/dev.sh run|test|asan|bench" >&2
    exit 2
    ;;
esac
