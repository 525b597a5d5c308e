#!/usr/bin/env bash
# install_test.sh BUILD APP_ID: installs the build into a temporary prefix, checks that every file
# is there and that the desktop entry and the AppStream metadata validate, then runs the
# installed programs from a folder with no data/, before and after the whole install is moved.
set -euo pipefail
build=$1 id=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
for file in games/pellmoor bin/pellmoor-stage bin/pellmoor-shot \
    share/games/pellmoor/data/title.bmp share/games/pellmoor/data/null.bmp \
    share/games/pellmoor/data/quillan.dds share/games/pellmoor/data/quillan2.dds share/games/pellmoor/data/fai.dds \
    share/games/pellmoor/data/map/stage1.bd1 share/games/pellmoor/data/map/stage4.pd1 \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/128x128/apps/$id.png \
    share/icons/hicolor/256x256/apps/$id.png \
    share/man/man6/pellmoor.6.gz share/man/man1/pellmoor-stage.1.gz share/man/man1/pellmoor-shot.1.gz \
    share/doc/pellmoor/copyright share/doc/pellmoor/changelog.gz; do
  if [ ! -s "$prefix/$file" ]; then echo "missing from the install: $file"; status=1; fi
done
for program in games/pellmoor bin/pellmoor-stage bin/pellmoor-shot; do
  [ -x "$prefix/$program" ] || { echo "not executable: $program"; status=1; }
done
# Every stage the build made, with its ten textures.
for stage in "$build"/data/map/*.bd1; do
  [ -f "$prefix/share/games/pellmoor/data/map/$(basename "$stage")" ] || { echo "stage missing: $stage"; status=1; }
done
[ "$(find "$build/data" -type f | wc -l)" -eq "$(find "$prefix/share/games/pellmoor/data" -type f | wc -l)" ] ||
  { echo "the installed data/ differs from the build's"; status=1; }
# Each icon has the size its folder names.
for size in 48 128 256; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
    { echo "the ${size}x${size} icon is not a $size by $size PNG"; status=1; }
done
desktop-file-validate "$prefix/share/applications/$id.desktop" || status=1
grep -qx 'Categories=Game;ActionGame;' "$prefix/share/applications/$id.desktop" || { echo "no Categories line"; status=1; }
grep -qx "Exec=$prefix/games/pellmoor" "$prefix/share/applications/$id.desktop" ||
  { echo "the desktop entry does not start the installed game"; status=1; }
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" || status=1
man -l -Tutf8 "$prefix/share/man/man1/pellmoor-shot.1.gz" 2>/dev/null | grep -q -- '--frames' ||
  { echo "the manual page of pellmoor-shot lacks its options"; status=1; }

# The installed tool, started from a folder with no data/, plays stage 1 from the installed data;
# so does the whole install moved elsewhere.
empty=$scratch/empty
mkdir -p "$empty"
printf '2 RETURN\n3-5 UP\n' >"$empty/start.keys"
run_from_empty() {
  (cd "$empty" && SDL_VIDEODRIVER=offscreen "$1/bin/pellmoor-shot" --keys start.keys --trace run.trace >run.out 2>run.err) ||
    { echo "pellmoor-shot from $1 failed"; cat "$empty/run.err"; status=1; }
  grep -q '^frame 6 state 1 stage 1$' "$empty/run.trace" || { echo "stage 1 not played from $1"; status=1; }
  if [ -s "$empty/run.out" ] || [ -s "$empty/run.err" ]; then
    echo "pellmoor-shot from $1 said:"; cat "$empty/run.out" "$empty/run.err"; status=1
  fi
  [ ! -e "$empty/data" ] || { echo "a data/ folder appeared"; status=1; }
  "$1/games/pellmoor" --version | grep -q '^pellmoor ' || { echo "pellmoor --version failed"; status=1; }
}
run_from_empty "$prefix"
mv "$prefix" "$scratch/moved"
run_from_empty "$scratch/moved"
exit $status
