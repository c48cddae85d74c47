#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Tolvane in a
# working folder that holds the delivered param.cfg (kept between runs, so the
# printer choice survives).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVANE_RUN_BUILD:-$here/build-release}
work=${TOLVANE_WORK_DIR:-$here/run}

"$here/scripts/install-deps.sh" running

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tolvane tolvane-cli

mkdir -p "$work"
[ -f "$work/param.cfg" ] || cp "$here/param.cfg" "$work/param.cfg"
cd "$work"
exec "$build/app/tolvane" "$@"
