#!/usr/bin/env bash
# Installs the Debian 12 packages of the named sets, and nothing that is
# already there. Safe to run again.
#
#   scripts/install-deps.sh [running] [testing] [fuzzing]   (default: running)
#
# A new need goes into the one set that needs it:
#   running  to build and start the program: scripts/run.sh
#   testing  to build and run the tests and benchmarks: scripts/test.sh (with running)
#   fuzzing  to build the fuzz targets with clang: scripts/fuzz.sh (with running and testing)
set -euo pipefail

running=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-tools-dev qt6-l10n-tools
  libcups2-dev cups cups-client
  libqrencode-dev libfontconfig-dev
  libqt6sql6-sqlite libqt6sql6-psql
  fonts-dejavu-core
)
testing=(
  xvfb xauth
  openbox x11-utils xdotool
  libgtest-dev libgmock-dev googletest libbenchmark-dev libxcb1-dev
  zlib1g-dev e2fsprogs util-linux
  poppler-utils zbar-tools
  dpkg-dev file gzip groff-base
  postgresql-15
)
fuzzing=(
  clang libclang-rt-14-dev
)

sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(running)
packages=()
for set in "${sets[@]}"; do
  case $set in
    running) packages+=("${running[@]}") ;;
    testing) packages+=("${testing[@]}") ;;
    fuzzing) packages+=("${fuzzing[@]}") ;;
    *) echo "install-deps.sh: tidak ada kumpulan paket \"$set\" (running, testing, fuzzing)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Memasang paket: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# The tests start their own PostgreSQL servers in temporary folders: the
# package must not create or start a cluster of the machine's own.
if [[ " ${missing[*]} " == *" postgresql-15 "* ]]; then
  "${sudo_cmd[@]}" mkdir -p /etc/postgresql-common/createcluster.d
  echo "create_main_cluster = false" | "${sudo_cmd[@]}" tee /etc/postgresql-common/createcluster.d/tolvane-tests.conf >/dev/null
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
