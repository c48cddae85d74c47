#!/usr/bin/env bash
# Builds the Debian package with cpack and unpacks it into a temporary folder
# without installing it: it declares the libraries it needs, holds everything
# a shop needs on the desktop, and the unpacked tolvane-cli answers.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb=$work/out/tolvane_22.0_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no $(basename "$deb"):"; ls "$work/out"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = tolvane ]
[ "$(dpkg-deb -f "$deb" Version)" = 22.0 ]
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libcups2; do
  tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -Fqx "$library" || { echo "Depends lacks $library: $depends"; exit 1; }
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in bin/tolvane bin/tolvane-cli bin/tolvane-launch share/applications/tolvane.desktop \
         share/icons/hicolor/scalable/apps/tolvane.svg share/tolvane/param.cfg \
         share/man/man1/tolvane.1.gz share/man/man1/tolvane-cli.1.gz; do
  [ -f "$root/usr/$f" ] || { echo "missing in the package: /usr/$f"; exit 1; }
done
cmp "$root/usr/share/tolvane/param.cfg" "$(dirname "$0")/../../param.cfg"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/tolvane-cli" --version)
[ "$out" = "Tolvane 22.0" ] || { echo "unpacked tolvane-cli --version said: $out"; exit 1; }
