#!/usr/bin/env bash
# Installs what is missing, builds the game in Release and starts it from build/, where data/ lies.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/configure.sh build Release
cmake --build build
cd build
exec ./pellmoor
