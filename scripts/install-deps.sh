#!/usr/bin/env bash
# Installs the Debian packages that are missing: with "play" those that building and playing the
# game need, else (the default, "all") also those of the tests, benchmarks, fuzzing and the
# install and package checks.
# Usage: scripts/install-deps.sh [play|all]
set -euo pipefail

play=(
  g++ cmake ninja-build pkg-config              # compiler and build
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev # window, events, boxes, image files, text
  libx11-dev                                    # the keyboard as a message box closes
  libfontconfig-dev fonts-ipafont-gothic        # finding the Japanese fixed-pitch font
  libepoxy-dev libgl1-mesa-dri libegl-mesa0     # OpenGL entry points; Mesa's software renderer
  libsquish-dev                                 # DXT blocks of DDS files
  libpng-dev libjpeg62-turbo-dev                # PNG and JPEG texture files, header first
  xfonts-base                                   # fonts for SDL's X11 message boxes
)
tests=(
  libgtest-dev libgmock-dev libbenchmark-dev    # tests and benchmarks
  clang-14 libclang-rt-14-dev                   # fuzzing
  desktop-file-utils appstream man-db file      # checking the installed desktop entry, metadata, pages, icons
  dpkg-dev lintian                              # the Debian package: its dependencies, its checks
)

case "${1:-all}" in
  play) packages=("${play[@]}") ;;
  all) packages=("${play[@]}" "${tests[@]}") ;;
  *) echo "usage: scripts/install-deps.sh [play|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "pellmoor needs these Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  echo "Installing them with sudo; it may ask for your password."
  sudo=(sudo)
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
