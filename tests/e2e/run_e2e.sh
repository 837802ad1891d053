#!/usr/bin/env bash
# Starts the real program in a window on a private Xvfb display, checks a
# screenshot of it, then ends it with Esc and checks that it ends cleanly.
set -euo pipefail
app=$1 out=$2 check=$3
rm -rf "$out" && mkdir -p "$out" && cp -r "$app" "$out/app"

exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
prog=""
cleanup() { [ -n "$prog" ] && kill "$prog" 2>/dev/null; kill "$xvfb" 2>/dev/null; true; }
trap cleanup EXIT
for _ in $(seq 300); do [ -s "$out/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$out/display")"

(cd "$out/app" && exec ./Quorvane) >"$out/program.log" 2>&1 &
prog=$!
wid=""
for _ in $(seq 300); do
  wid=$(xdotool search --name '^Quorvane$' 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "FAIL: no window titled Quorvane"; cat "$out/program.log"; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
[ "$WIDTH" = 1200 ] && [ "$HEIGHT" = 768 ] || { echo "FAIL: window is not 1200 x 768"; exit 1; }
import -window root "$out/screenshot.png"
"$check" start "$out/screenshot.png" "$X" "$Y" "$out/app/Resources/backscreen.jpg"

# The program ends on the key press, so the release may find no window: not an error.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key Escape 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$prog" 2>/dev/null; then echo "FAIL: Esc did not end the program"; exit 1; fi
wait "$prog"; rc=$?
prog=""
[ "$rc" = 0 ] || { echo "FAIL: exit code $rc"; exit 1; }
echo "e2e OK"
