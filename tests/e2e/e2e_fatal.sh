#!/usr/bin/env bash
# Starts the real program without its font file: the fatal-error handler must
# show its message, write Errorlog.txt and end on Enter.
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup
rm -f "$out/app/Resources/lucon.ttf"

start_program
for _ in $(seq 50); do [ -f "$out/app/Errorlog.txt" ] && break; sleep 0.1; done
expect fatal fatal

# Errorlog.txt: date, time and the error line, each ended by CR LF, nothing else.
log="$out/app/Errorlog.txt"
[ -f "$log" ] || fail "no Errorlog.txt"
[ "$(wc -l <"$log")" = 3 ] || fail "Errorlog.txt does not hold three lines"
sed -n 1p "$log" | grep -qE $'^[0-9]{2}-[0-9]{2}-[0-9]{4}\r$' || fail "date line"
sed -n 2p "$log" | grep -qE $'^[0-9]{2}:[0-9]{2}:[0-9]{2}\r$' || fail "time line"
[ "$(sed -n 3p "$log")" = $'Error code: 258 Location: 110\r' ] || { od -c "$log"; fail "error line"; }
echo "Errorlog.txt OK"

# A key other than Enter leaves the message up; Enter ends the program.
keys Escape
sleep 0.5
kill -0 "$PROG_PID" 2>/dev/null || fail "Esc ended the fatal-error message"
keys Return
expect_exit
echo "e2e fatal OK"
