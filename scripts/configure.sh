#!/usr/bin/env bash
# Configures a build folder once (Ninja, the given build type and options); later runs reuse it.
# Usage: scripts/configure.sh DIR BUILD_TYPE [cmake options...]
set -euo pipefail
dir=$1; type=$2; shift 2
if [ ! -f "$dir/CMakeCache.txt" ] || [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
fi
