#!/usr/bin/env bash
# compare-traces.sh: plays the same runs through two builds of pellmoor-shot and compares their
# traces byte for byte: each shipped stage's winning key script (seed 1, as the tests play them)
# and long runs of random keys through every shipped stage. For a change that must not move any
# actor or the camera by a single bit.
#   tools/bench/compare-traces.sh BUILD_BEFORE BUILD_AFTER [FRAMES_PER_RANDOM_RUN]
set -euo pipefail
before=$(realpath "$1")
after=$(realpath "$2")
frames=${3:-20000}
stages=$(realpath "$(dirname "$0")/../../assets/stages")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Random keys: a new choice every 6 frames, Up held more often than the rest, Enter now and then.
random_keys() {
    awk -v frames="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        split("UP DOWN LEFT RIGHT SHIFT A Z RETURN", keys, " ")
        for (first = 1; first <= frames; first += 6) {
            line = ""
            for (k = 1; k <= 8; k++) {
                chance = keys[k] == "RETURN" ? 12 : keys[k] == "UP" ? 2 : 4
                if (int(rand() * chance) == 0) line = line " " keys[k]
            }
            if (line != "") print first "-" (first + 5) line
        }
    }'
}

failed=0
for n in 1 2 3 4; do
    for side in before after; do
        mkdir -p "$work/$side/data"
        cp -r "$before/data/." "$work/$side/data/"
        if [ "$n" != 1 ]; then
            cp "$work/$side/data/map/stage$n.bd1" "$work/$side/data/map/stage1.bd1"
            cp "$work/$side/data/map/stage$n.pd1" "$work/$side/data/map/stage1.pd1"
        fi
    done
    random_keys "$frames" "$n" > "$work/random$n.keys"
    for run in "stage$n.keys:$stages/stage$n.keys" "random$n:$work/random$n.keys"; do
        name=${run%%:*}
        keys=${run#*:}
        (cd "$work/before" && "$before/pellmoor-shot" --keys "$keys" --seed 1 --run "$frames" --trace "$work/$name.before" >/dev/null)
        (cd "$work/after" && "$after/pellmoor-shot" --keys "$keys" --seed 1 --run "$frames" --trace "$work/$name.after" >/dev/null)
        if cmp -s "$work/$name.before" "$work/$name.after"; then
            echo "same: $name ($(wc -l < "$work/$name.before") lines)"
        else
            echo "DIFFERENT: $name"; cmp "$work/$name.before" "$work/$name.after" | head -1
            failed=1
        fi
    done
done
exit $failed
