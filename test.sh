#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; non-zero on any failure.
# Parts: the ordinary build and its tests (which also leave the stage files they write as fuzz
# seeds); the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/); the fuzz targets, built with clang (build-fuzz/), each a fixed number of runs
# from a fixed seed (scripts/fuzz.sh SECONDS explores further from random seeds).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

echo "== tests"
scripts/configure.sh build Release
# A build/ folder that ./play.sh made before the test libraries were installed has no tests:
# turn them on (the build then makes every test program, and ctest runs only what this
# configuration lists).
if ! grep -qx 'PELLMOOR_TESTS:BOOL=ON' build/CMakeCache.txt; then
  cmake -B build -DPELLMOOR_TESTS=ON >/dev/null
fi
cmake --build build
rm -rf build-fuzz/seeds
PELLMOOR_SEED_DIR=$PWD/build-fuzz/seeds ctest --test-dir build --output-on-failure -j "$jobs"

echo "== tests under the sanitizers"
scripts/configure.sh build-sanitize RelWithDebInfo -DPELLMOOR_SANITIZE=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== fuzz targets"
CC=clang-14 CXX=clang++-14 scripts/configure.sh build-fuzz RelWithDebInfo -DPELLMOOR_FUZZ=ON
cmake --build build-fuzz --target pellmoor-fuzz
scripts/fuzz.sh check
