#!/usr/bin/env bash
# Key-to-screen time: from a key pressed in the window (XTest) to the first
# change of the window (XDamage), 80 presses each on the selector (Down and Up
# over a list of twelve data files) and on the main loop (page 1 to page 2 and
# back). The figures are printed; the bound only catches a key that waits far
# too long (the program aims at a median of about 10 ms).
app=$1 out=$2 check=$3 latency=$4
source "$(dirname "$0")/lib.sh"
e2e_setup
MAX_MEDIAN_MS=150

for i in $(seq -w 1 11); do cp "$out/app/DATFILES/$SAMPLE" "$out/app/DATFILES/Spare-$i.dat"; done

start_program
dismiss_update_panel
expect_text selector 18 495 180 $TEXT "PFC Dat files ( 12 )"
echo -n "key-to-screen, selector Down/Up: "
"$latency" "$WID" 80 "$MAX_MEDIAN_MS" Down Up || fail "selector key-to-screen"

# Back on the first file: Enter loads it, Enter closes page 0's first-run form
# and Right goes to page 1.
keys Return
expect_text page0_form 14 1128 14 $WHITE "Config"
keys Return Right
expect_text page1 14 24 42 $WHITE "Settings Pg:1"
echo -n "key-to-screen, main loop page 1 to 2 and back: "
"$latency" "$WID" 80 "$MAX_MEDIAN_MS" Right Left || fail "main loop key-to-screen"
expect_text page1_again 14 24 42 $WHITE "Settings Pg:1"

keys Escape
expect_exit
echo "e2e latency OK"
