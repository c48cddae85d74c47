#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and with
# AddressSanitizer + UndefinedBehaviorSanitizer, and runs every test on a
# private X server. Each test binary that needs the spooler starts its own
# private CUPS scheduler; the machine's CUPS is never touched.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVANE_TEST_BUILD:-$here/build-test}

"$here/scripts/install-deps.sh" running testing

# A compiler cache, where the machine has one, makes rebuilds in other
# checkouts cheap; CI builds without it.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The out-of-memory test limits the address space of a tolvane-cli, which
# the sanitizers' terabytes of reservations forbid: one plain tolvane-cli,
# built in a folder of its own.
plain=${TOLVANE_PLAIN_BUILD:-$here/build-plain}
cmake -S "$here" -B "$plain" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_BUILD_TESTS=OFF \
  -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$plain" -j"$(nproc)" --target tolvane-cli

cmake -S "$here" -B "$build" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_WERROR=ON -DTOLVANE_SANITIZE=ON \
  -DTOLVANE_BUILD_BENCH=ON -DTOLVANE_PLAIN_CLI="$plain/app/tolvane-cli" >/dev/null
cmake --build "$build" -j"$(nproc)"

cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)" "$@"
