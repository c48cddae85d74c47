#!/usr/bin/env bash
# Start-up of tolvane beside Qt's floor (a main window with a title): the time
# from exec to the main window mapped, alternating runs under one Xvfb, and the
# ratio of the medians. Measure a Release build.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]      (default: build-release, 30)
#
# RUNS 0 starts tolvane once and only says whether its window showed (the
# test that the program itself starts).
#
# The program starts in a folder of its own with a param.cfg naming a printer,
# its settings and data in folders of their own, and a CUPS_SERVER where no
# scheduler listens: the machine's own CUPS is never asked.
set -euo pipefail

build=$(realpath "${1:-build-release}")
runs=${2:-30}
probe=$build/bench/bench_startup_probe
floor=$build/bench/bench_startup_floor
program=$build/app/tolvane
for f in "$probe" "$floor" "$program"; do
  [ -x "$f" ] || { echo "startup.sh: $f belum dibangun" >&2; exit 2; }
done

# All runs under one X server of their own.
if [ -z "${TOLVANE_STARTUP_XVFB:-}" ]; then
  exec env TOLVANE_STARTUP_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$0" "$build" "$runs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for i in $(seq 0 18); do
  if [ "$i" -eq 18 ]; then printf 'Kasir\r\n'; else printf 'baris %d\r\n' "$i"; fi
done > "$work/param.cfg"
mkdir -p "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
export CUPS_SERVER=$work/no-scheduler.sock

cd "$work"
measure() { "$probe" Tolvane "$@"; }
if [ "$runs" -eq 0 ]; then
  measure "$program" >/dev/null
  exit
fi
measure "$floor" >/dev/null && measure "$program" >/dev/null  # warm the file cache
: > floor.ms
: > words.ms
: > tolvane.ms
for i in $(seq "$runs"); do
  if [ $((i % 2)) -eq 0 ]; then
    measure "$floor" >> floor.ms
    measure "$floor" --words >> words.ms
    measure "$program" >> tolvane.ms
  else
    measure "$program" >> tolvane.ms
    measure "$floor" --words >> words.ms
    measure "$floor" >> floor.ms
  fi
done

median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
t=$(median tolvane.ms)
q=$(median floor.ms)
w=$(median words.ms)
printf 'tolvane:              %.1f ms (median of %d)\n' "$t" "$runs"
printf 'Qt floor:             %.1f ms (median of %d)\n' "$q" "$runs"
printf 'Qt floor with words:  %.1f ms (median of %d)\n' "$w" "$runs"
awk -v t="$t" -v q="$q" 'BEGIN {printf "ratio:                %.2fx\n", t / q}'
awk -v t="$t" -v w="$w" 'BEGIN {printf "ratio to words floor: %.2fx\n", t / w}'
