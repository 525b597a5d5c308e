#!/usr/bin/env bash
# readme_recipe_test.sh SOURCE BUILD: runs the README's recipe for trying a stage of your own as
# written (with a fresh home folder, and BUILD for build/), then plays the stage from its folder.
set -euo pipefail
source=$1 build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The recipe: the indented lines from its mkdir up to (not including) the line that plays.
sed -n '/^    mkdir -p ~\/mystage\/data\/map/,/^    cd ~\/mystage/p' "$source/README.md" | sed 's/^    //' |
  grep -v '^cd ~/mystage' | sed "s|\bbuild/|$build/|g" >"$scratch/recipe.sh"
grep -q 'pellmoor-stage check' "$scratch/recipe.sh" || { echo "the README's recipe was not found"; exit 1; }
mkdir "$scratch/home"
(cd "$source" && HOME=$scratch/home bash -euo pipefail "$scratch/recipe.sh") >"$scratch/out" 2>&1 ||
  { cat "$scratch/out"; echo "the recipe failed"; exit 1; }
grep -q ': 0 findings' "$scratch/out" || { cat "$scratch/out"; echo "check found faults"; exit 1; }
[ -s "$scratch/home/mystage/map.png" ] || { echo "no map drawn"; exit 1; }
cd "$scratch/home/mystage"
printf '2 RETURN\n3-10 UP\n' >play.keys
SDL_VIDEODRIVER=offscreen "$build/pellmoor-shot" --keys play.keys --trace play.trace >play.out
grep -q '^frame 11 state 1 stage 1$' play.trace || { echo "the stage was not played"; exit 1; }
[ ! -s play.out ] || { cat play.out; echo "the game showed a box"; exit 1; }
