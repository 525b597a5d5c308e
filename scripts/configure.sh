#!/usr/bin/env bash
# Configures a build folder (Ninja, the given build type and options) on every run, so that a
# changed option takes effect. A folder configured before with other options or another
# compiler (CC, CXX) starts from a fresh cache: CMake would keep the first compiler it found
# and every option that is no longer given.
# Usage: scripts/configure.sh DIR BUILD_TYPE [cmake options...]
set -euo pipefail
dir=$1; type=$2; shift 2
settings="type=$type cc=$(command -v "${CC:-cc}" || echo "${CC:-cc}") cxx=$(command -v "${CXX:-c++}" || echo "${CXX:-c++}")"
for option in "$@"; do settings+=" $option"; done
stamp="$dir/configure-settings.txt"
if [ -f "$dir/CMakeCache.txt" ] && { [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$settings" ]; }; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
mkdir -p "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
printf '%s\n' "$settings" > "$stamp"
