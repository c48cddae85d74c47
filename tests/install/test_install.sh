#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the program the way
# the desktop does: the launcher makes the per-user working folder, copies the
# delivered param.cfg there once and never overwrites the user's copy.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cmake --install "$build" --prefix "$root/usr" >/dev/null
for f in bin/tolvane bin/tolvane-cli bin/tolvane-launch share/applications/tolvane.desktop \
         share/icons/hicolor/scalable/apps/tolvane.svg share/tolvane/param.cfg \
         share/man/man1/tolvane.1.gz share/man/man1/tolvane-cli.1.gz; do
  [ -e "$root/usr/$f" ] || { echo "missing after install: $f"; exit 1; }
done
# The manual pages read without a single warning from the formatter.
for page in tolvane tolvane-cli; do
  warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || { echo "$page.1: $warnings"; exit 1; }
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q '^\.SH NAMA$'
done
grep -q '^Exec=tolvane-launch' "$root/usr/share/applications/tolvane.desktop"
grep -q '^Categories=Office;' "$root/usr/share/applications/tolvane.desktop"

export XDG_DATA_HOME="$root/data"
out=$("$root/usr/bin/tolvane-launch" --version)
[ "$out" = "Tolvane 22.0" ] || { echo "launcher did not start the program: $out"; exit 1; }
cmp "$root/usr/share/tolvane/param.cfg" "$XDG_DATA_HOME/tolvane/param.cfg"

# The user's own copy (with a printer chosen) survives the next launch.
printf 'x\r\n' > "$XDG_DATA_HOME/tolvane/param.cfg"
"$root/usr/bin/tolvane-launch" --version >/dev/null
[ "$(cat "$XDG_DATA_HOME/tolvane/param.cfg")" = $'x\r' ]
