#!/usr/bin/env bash
# Runs tolvane-cli's commands under LeakSanitizer: a picture, a saved
# document's job bytes with its logo, previews of a raw stream and of the
# document, and a failing command. Any leak report fails the test.
#   cli_leak_check.sh TOLVANE_CLI PICTURE
set -uo pipefail
cli=$1
picture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A document family: the settings file (78 lines: panel 1 emphasised and
# centred, auto-cut, spacing 30, the logo) and fifteen panels.
doc=$work/struk.zqk
{
  for i in $(seq 0 35); do if [ "$i" -eq 0 ]; then echo -ne '1\r\n'; else echo -ne '0\r\n'; fi; done
  echo -ne '1\r\n'; for i in $(seq 37 44); do echo -ne '0\r\n'; done
  echo -ne "1\r\n30\r\nLogo=$picture\r\n"
  for i in $(seq 48 77); do echo -ne '0\r\n'; done
} >"$doc.0"
for i in $(seq 1 15); do printf 'Panel %d\r\n[BOLD]Total[ENDBO] ~~~ [BAREAN13]123456789012[ENDBAR]\r\n' "$i" >"$doc.$i"; done
cp "$doc.1" "$doc"
printf '\x1b@Halo\r\n\x1b*\x21\x02\x00\xff\xff\xff\x00\x00\x00\r\n\x1dV\x42\x00' >"$work/raw.bin"

failed=0
run() {
  local expected=$1
  shift
  "$cli" "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$?
  if grep -q "LeakSanitizer" "$work/stderr"; then
    echo "LEAK: tolvane-cli $*"
    cat "$work/stderr"
    failed=1
  elif [ "$status" -ne "$expected" ]; then
    echo "tolvane-cli $* ended with $status instead of $expected"
    cat "$work/stderr"
    failed=1
  else
    echo "no leak: tolvane-cli $*"
  fi
}
run 0 image "$picture" -o "$work/image.bin"
run 0 job "$doc" -o "$work/job.bin" --with-logo --panels 4-9 --extra
run 0 preview --raw "$work/raw.bin" -o "$work/raw.png"
run 0 preview "$doc" -o "$work/doc.png" --width 576 --small-font
run 1 image "$work/tidak-ada.png"
run 1 job "$work/tidak-ada.zqk"
exit $failed
