#!/usr/bin/env bash
# The tree's style checks, as CI runs them:
#   every include of the product runs down the layers (check-layers.py),
#   clang-format must leave every C++ file as it is (.clang-format), and
#   clang-tidy must find nothing in the product sources (.clang-tidy).
# clang-tidy reads the dev build's compile commands and generated headers, so
# the dev build comes first (tools/dev.sh test leaves it in place).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

python3 tools/check-layers.py

mapfile -t cxx < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${cxx[@]}"
echo "clang-format: ${#cxx[@]} files as formatted"

if [ ! -f build/dev/compile_commands.json ]; then
    cmake --preset dev >/dev/null
    cmake --build --preset dev -j"$jobs"
fi
mapfile -t product < <(git ls-files 'control/*.cpp' 'platform/*.cpp' 'viewer/*.cpp' 'tools/*.cpp')
printf '%s\n' "${product[@]}" |
    xargs -P "$jobs" -n 8 clang-tidy -p build/dev --quiet --warnings-as-errors='*' 2>/dev/null
echo "clang-tidy: ${#product[@]} files clean"
