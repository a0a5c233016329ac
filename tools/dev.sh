#!/usr/bin/env bash
# One entry point for building, running and testing Quillet from a clone.
#   tools/dev.sh run     install what is needed, build, start Quillet
#   tools/dev.sh test    install what is needed, build, run every test
#   tools/dev.sh asan    the tests again under AddressSanitizer and UBSan
#   tools/dev.sh bench   the benchmarks, in an optimised build
#   tools/dev.sh demo    Quillet on a generated sample home, away from your own browsers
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
    exec build/release/bin/quillet-cache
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
demo)
    bash tools/install-deps.sh
    cmake --preset release >/dev/null
    cmake --build --preset release -j"$jobs"
    home=$(mktemp -d -t quillet-demo.XXXXXX)
    trap 'rm -rf "$home"' EXIT
    build/release/bin/quillet-gen-chromium-profile --home "$home" --cache-entries 3000 --cookies 400 --history 5000
    build/release/bin/quillet-gen-firefox-profile --home "$home" --cache-entries 3000 --cookies 400 --history 5000
    build/release/bin/quillet-gen-webkit-profile --home "$home" --cache-entries 3000 --cookies 400 --history 5000
    echo "Sample home: $home (removed when Quillet closes)"
    env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME="$home" build/release/bin/quillet
    ;;
*)
    echo "usage: tools/dev.sh run|test|asan|bench|demo" >&2
    exit 2
    ;;
esac
