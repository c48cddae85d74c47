#!/usr/bin/env bash
# Installs the Debian 12 packages Tolvane needs to build, run and test, and
# nothing that is already there. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-tools-dev qt6-l10n-tools
  libcups2-dev cups cups-client
  libqrencode-dev
  xvfb xauth
  openbox x11-utils xdotool
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core zlib1g-dev e2fsprogs util-linux
  poppler-utils zbar-tools
  clang libclang-rt-14-dev
  dpkg-dev file gzip groff-base
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Memasang paket: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
