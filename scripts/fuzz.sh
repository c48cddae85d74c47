#!/usr/bin/env bash
# Extended check: builds the fuzz targets with clang and libFuzzer (plus
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a bounded
# time. New crashes, leaks, time-outs and out-of-memory inputs are saved in
# tests/fuzz/regressions/TARGET/, where the normal test command replays them.
#
#   scripts/fuzz.sh [-b BUILD] [-t SECONDS] [-j JOBS] [TARGET...]
#
# TARGET is one of: picture composer renderer document param cli (default all).
# The corpus that grows while fuzzing is kept in BUILD/corpus/TARGET; only the
# small committed corpus lives in the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-fuzz
seconds=60
jobs=2
while getopts "b:t:j:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(picture composer renderer document param cli)

# The fuzz targets are built among the tests, so the test set is needed too.
"$here/scripts/install-deps.sh" running testing fuzzing

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVANE_FUZZ=ON -DTOLVANE_SANITIZE=OFF -DTOLVANE_WERROR=OFF -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_targets

export QT_QPA_PLATFORM=offscreen
# A small quarantine: the default one alone grows the process by hundreds of
# megabytes, which would hide real growth under -rss_limit_mb.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1:quarantine_size_mb=32
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Fontconfig's lifetime caches are not our leaks (see the file).
export LSAN_OPTIONS=suppressions=$here/tests/fuzz/lsan.supp:print_suppressions=0
failed=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  found=$here/tests/fuzz/regressions/$target
  mkdir -p "$corpus" "$found"
  echo "== $target: ${seconds}s"
  # -timeout: one input may take this many seconds (a large legal picture
  # under the sanitizers is slow); -rss_limit_mb bounds the memory of the
  # whole process, -malloc_limit_mb any single allocation.
  if ! (cd "$build" && "./tests/fuzz/fuzz_$target" "$corpus" "$here/tests/fuzz/corpus/$target" \
          -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
          -artifact_prefix="$found/" -print_final_stats=1 >"$build/fuzz-$target.log" 2>&1); then
    failed+=("$target")
    tail -40 "$build/fuzz-$target.log"
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:" "$build/fuzz-$target.log" | tail -3 || true
  rmdir --ignore-fail-on-non-empty "$found"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in tests/fuzz/regressions/)"
  exit 1
fi
echo "no faults found"
