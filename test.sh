#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; non-zero on any failure.
# Stages: the ordinary build and its tests; the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

echo "== tests"
scripts/configure.sh build Release
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== tests under the sanitizers"
scripts/configure.sh build-sanitize RelWithDebInfo -DPELLMOOR_SANITIZE=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
