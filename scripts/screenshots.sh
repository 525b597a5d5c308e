#!/usr/bin/env bash
# Makes the README's pictures in docs/pictures/: a frame of each stage, played by pellmoor-shot
# with its winning key script as stage 1 of a scratch data folder, and each stage's map from
# pellmoor-stage map. Run after a build: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
frames=(60 140 95 255)  # the frame shown of stages 1 to 4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for n in 1 2 3 4; do
  rm -rf "$scratch/data"
  mkdir -p "$scratch/data/map"
  cp "$build"/data/*.bmp "$build"/data/*.dds "$scratch/data/"
  cp "$build"/data/map/* "$scratch/data/map/"
  cp "$build/data/map/stage$n.bd1" "$scratch/data/map/stage1.bd1"
  cp "$build/data/map/stage$n.pd1" "$scratch/data/map/stage1.pd1"
  frame=${frames[$((n - 1))]}
  (cd "$scratch" && SDL_VIDEODRIVER=offscreen "$build/pellmoor-shot" --keys "$root/assets/stages/stage$n.keys" \
     --run $((frame + 1)) --frames "$frame" --out "$scratch/shots")
  cp "$scratch/shots/frame-$frame.png" "docs/pictures/stage$n.png"
  "$build/pellmoor-stage" map "$build/data/map/stage$n.bd1" "$build/data/map/stage$n.pd1" "docs/pictures/stage$n-map.png"
done
