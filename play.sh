#!/usr/bin/env bash
# Installs what playing needs, builds the game and its data in Release into build/ (only those
# targets; the tests are left out of a new build/ when their libraries are not installed) and
# starts it; options are passed on to the game.
# Exit status: 0 after a normal end of the game, 1 when it could not start.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh play
scripts/configure.sh build Release  # as test.sh does, so that neither starts the folder afresh
cmake --build build --target pellmoor pellmoor_data
# --help and --version only print, and end with 0 as usual.
case " $* " in
  *" --help "* | *" --version "*) exec build/pellmoor "$@" ;;
esac
# The game ends with 1 after a normal end (Escape or the close button) and 0 when its start-up
# failed, after its error box.
status=0
build/pellmoor "$@" || status=$?
case $status in
  1) exit 0 ;;
  0) echo "play.sh: the game could not start (see its message above)" >&2; exit 1 ;;
  *) exit "$status" ;;
esac
