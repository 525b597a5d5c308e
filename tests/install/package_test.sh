#!/usr/bin/env bash
# package_test.sh BUILD: makes the Debian package with cpack, checks its control data (the
# libraries it depends on, no development package), unpacks it into a temporary root without
# installing it and runs the unpacked tool from an empty folder; lintian must report no error.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/*.deb)
status=0
info=$(dpkg-deb --info "$deb")
echo "$info"
depends=$(echo "$info" | sed -n 's/^ Depends: //p')
for library in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libepoxy0 libsquish0 libc6 fonts-ipafont-gothic; do
  echo "$depends" | grep -q "\b$library\b" || { echo "Depends lacks $library"; status=1; }
done
if echo "$depends" | grep -q -- '-dev\b'; then echo "Depends names a development package"; status=1; fi
echo "$info" | grep -q '^ Section: games$' || { echo "not in the games section"; status=1; }

root=$scratch/root
dpkg-deb -x "$deb" "$root"
grep -qx 'Exec=/usr/games/pellmoor' "$root/usr/share/applications/"*.desktop ||
  { echo "no desktop entry starting /usr/games/pellmoor in the package"; status=1; }
mkdir "$scratch/empty"
printf '2 RETURN\n' >"$scratch/empty/start.keys"
(cd "$scratch/empty" && SDL_VIDEODRIVER=offscreen "$root/usr/bin/pellmoor-shot" --keys start.keys --run 4 \
  --trace run.trace) || { echo "the unpacked pellmoor-shot failed"; status=1; }
grep -q '^frame 4 state 1 stage 1$' "$scratch/empty/run.trace" || { echo "the unpacked tool did not play stage 1"; status=1; }

# lintian: errors fail the test; its warnings are listed.
lintian --no-tag-display-limit "$deb" >"$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
if grep -q '^E: ' "$scratch/lintian.log"; then echo "lintian reports errors"; status=1; fi
exit $status
