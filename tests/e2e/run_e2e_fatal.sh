#!/usr/bin/env bash
# Starts the real program without its font file on a private Xvfb display: the
# fatal-error handler must show its message, write Errorlog.txt and end on Enter.
set -euo pipefail
app=$1 out=$2 check=$3
rm -rf "$out" && mkdir -p "$out" && cp -r "$app" "$out/app"
rm -f "$out/app/Resources/lucon.ttf" "$out/app/Errorlog.txt"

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
for _ in $(seq 50); do [ -f "$out/app/Errorlog.txt" ] && break; sleep 0.1; done
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
import -window root "$out/screenshot.png"
"$check" fatal "$out/screenshot.png" "$X" "$Y"

# Errorlog.txt: date, time and the error line, each ended by CR LF, nothing else.
log="$out/app/Errorlog.txt"
[ -f "$log" ] || { echo "FAIL: no Errorlog.txt"; exit 1; }
[ "$(wc -l <"$log")" = 3 ] || { echo "FAIL: Errorlog.txt does not hold three lines"; exit 1; }
sed -n 1p "$log" | grep -qE $'^[0-9]{2}-[0-9]{2}-[0-9]{4}\r$' || { echo "FAIL: date line"; exit 1; }
sed -n 2p "$log" | grep -qE $'^[0-9]{2}:[0-9]{2}:[0-9]{2}\r$' || { echo "FAIL: time line"; exit 1; }
[ "$(sed -n 3p "$log")" = $'Error code: 258 Location: 110\r' ] || { echo "FAIL: error line"; od -c "$log"; exit 1; }
echo "Errorlog.txt OK"

# A key other than Enter leaves the message up; Enter ends the program.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key Escape 2>/dev/null || true
sleep 0.5
kill -0 "$prog" 2>/dev/null || { echo "FAIL: Esc ended the fatal-error message"; exit 1; }
xdotool key Return 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$prog" 2>/dev/null; then echo "FAIL: Enter did not end the program"; exit 1; fi
wait "$prog"; rc=$?
prog=""
[ "$rc" = 0 ] || { echo "FAIL: exit code $rc"; exit 1; }
echo "e2e fatal OK"
