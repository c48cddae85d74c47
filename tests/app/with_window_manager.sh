#!/usr/bin/env bash
# Runs a command on an X server of its own under the openbox window manager.
# Keeping a window on top, and a dialog above the window it belongs to, is
# the window manager's work, so the tests of it need a real one; a server of
# their own keeps it away from the other window tests running at the same
# time. The server and the window manager end with the command.
# TOLVANE_SCREEN sets the screen (default 1280x1024x24).
set -euo pipefail
folder=$(mktemp -d)
xvfb=""
wm=""
finish() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$folder"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 "${TOLVANE_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
[ -s "$folder/display" ] || { echo "Xvfb tidak mulai:" >&2; cat "$folder/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$folder/display")"

# The window manager's own settings only, none of the machine's user.
export XDG_CONFIG_HOME="$folder/config" HOME="$folder"
openbox --sm-disable >"$folder/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || { echo "openbox tidak mulai:" >&2; cat "$folder/openbox.log" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
"$@"
