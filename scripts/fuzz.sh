#!/usr/bin/env bash
# Runs the fuzz targets of build-fuzz/, as many at a time as there are cores.
# Usage: scripts/fuzz.sh SECONDS [TARGET...]   each for SECONDS, from a new random seed each time
#        scripts/fuzz.sh check [TARGET...]     each for a fixed number of runs from a fixed seed,
#                                              so that the same tree always tries the same inputs
#                                              (what ./test.sh runs)
# All targets when none is named.
# Seeds: the shipped data of build/data/ and the files the tests write (gathered by running
# the tests of build/ once with PELLMOOR_SEED_DIR), and the committed regression inputs of
# fuzz/regressions/TARGET/. Each target's corpus grows in build-fuzz/corpus/TARGET/ from run to
# run; its log is build-fuzz/logs/TARGET.log. Each target runs with its format's dictionary
# (fuzz/dictionaries/TARGET.dict), on one thread, under a limit on any one allocation, on the
# whole process's memory and on the time of one input: a crash, a hang, a single allocation above
# 256 MB or a process above 1 GB is written to build-fuzz/artifacts/TARGET/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=$1
shift
all=(block placement bmp png jpeg dds)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

# The largest input worth trying: a block file of 100 records, a placement file of 50, a picture
# of some 64 KiB (a longer seed is tried by its start).
declare -A maxLength=([block]=32768 [placement]=1024 [bmp]=65536 [png]=65536 [jpeg]=65536 [dds]=65536)
# The checking runs: some 20 s of a target on one core of a loaded machine.
declare -A checkRuns=([block]=6000 [placement]=30000 [bmp]=1000 [png]=15000 [jpeg]=60000 [dds]=500000)

seeds=$root/build-fuzz/seeds
if [ ! -d "$seeds/block" ]; then
  PELLMOOR_SEED_DIR=$seeds ctest --test-dir build -j "$(nproc)" >/dev/null
fi
mkdir -p "$seeds"/{block,placement,bmp,png,jpeg,dds}
shopt -s nullglob
for f in build/data/map/*.bd1; do cp "$f" "$seeds/block/file-$(basename "$f")"; done
for f in build/data/map/*.pd1; do cp "$f" "$seeds/placement/file-$(basename "$f")"; done
for f in build/data/*.bmp build/data/map/*.bmp; do cp "$f" "$seeds/bmp/file-$(basename "$f")"; done
for f in build/data/map/*.png; do cp "$f" "$seeds/png/file-$(basename "$f")"; done
for f in build/data/map/*.jpg tests/d3d/fixtures/*.jpg; do cp "$f" "$seeds/jpeg/file-$(basename "$f")"; done
for f in build/data/*.dds build/data/map/*.dds; do cp "$f" "$seeds/dds/file-$(basename "$f")"; done

run() {
  local t=$1
  local corpus=$root/build-fuzz/corpus/$t artifacts=$root/build-fuzz/artifacts/$t
  mkdir -p "$corpus" "$artifacts" "$root/build-fuzz/logs"
  local dirs=("$corpus" "$seeds/$t")
  [ -d "$root/fuzz/regressions/$t" ] && dirs+=("$root/fuzz/regressions/$t")
  local budget=(-max_total_time="$seconds")
  if [ "$seconds" = check ]; then
    # A fresh corpus each time: the same seeds and the same mutations on every machine.
    rm -rf "$corpus"
    mkdir -p "$corpus"
    budget=(-seed=1 -runs="${checkRuns[$t]}" -max_total_time=600)
  fi
  local start=$SECONDS
  if OMP_NUM_THREADS=1 "$root/build-fuzz/fuzz/pellmoor-fuzz-$t" "${budget[@]}" -timeout=10 \
      -malloc_limit_mb=256 -rss_limit_mb=1024 -dict="$root/fuzz/dictionaries/$t.dict" -max_len="${maxLength[$t]}" \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${dirs[@]}" >"$root/build-fuzz/logs/$t.log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$root/build-fuzz/logs/$t.log")
    echo "fuzz $t: ${runs:-?} executions in $((SECONDS - start)) s, corpus of $(ls "$corpus" | wc -l) inputs"
  else
    echo "fuzz $t: FAILED; inputs in $artifacts/, log build-fuzz/logs/$t.log:"
    tail -n 40 "$root/build-fuzz/logs/$t.log"
    return 1
  fi
}

failed=0
slots=$(nproc)
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$slots" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
