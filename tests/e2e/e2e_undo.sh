#!/usr/bin/env bash
# U takes back what its T did, on a copy of the sample whose secondary
# injectors are rated below the primaries (record 8D bytes 12-15 = D0 07 E8
# 03): T on the first lag finding writes a lag; T on the flow rate works that
# lag out again for the new flow; U on the flow rate puts both back and says
# so, and the export holds the first lag, not the one worked out for the flow
# the user has just put back. The keys that move to the findings are typed
# all at once, and every one of them counts. The frames of the T and the U on
# the flow show the figures the page derives from the flow they leave.
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup
dat="$out/app/DATFILES"

# Injectors.dat: the sample with the secondaries' flow below the primaries'.
tr -d '\r' <"$dat/$SAMPLE" | while IFS= read -r line; do
    if [ "${line:0:2}" = 8D ]; then line="${line:0:26}D007E803${line:34}"; fi
    printf '%s\r\n' "$line"
done >"$dat/Injectors.dat"
record_8d() { tr -d '\r' <"$1" | grep '^8D'; }
[ "$(record_8d "$dat/Injectors.dat" | cut -c27-34)" = D007E803 ] || fail "Injectors.dat was not made"

start_program
dismiss_update_panel
expect_text selector 22 455 550 $TEXT "Selected PFC Dat file:" 18 495 180 $TEXT "PFC Dat files ( 2 )"
keys Return
expect_text page0_form 14 1128 14 $WHITE "Config"
keys Return
expect_text page0 14 1128 14 $WHITE "View" 14 24 42 $WHITE "Settings Pg:0"
keys Tab
expect_text report 14 200 112 $WHITE "Report of Data File analysis"
keys space
expect_text findings 14 1128 14 $WHITE "Tweak" 14 320 42 $WHITE "Fault: 1 /"

# The 16th finding: the first lag of the primaries.
keys_at_once $(printf 'Right %.0s' $(seq 15))
expect_text lag 14 696 42 $WHITE "Detail: No electrical lag compensation" 14 1064 42 $WHITE "Status: Fault"
keys t
expect_text lag_ready 14 1064 42 $WHITE "Status: Ready"
keys_at_once Right Right
expect_text flow 14 696 42 $WHITE "Detail: Invalid secondary injectors flow rate" 14 1064 42 $WHITE "Status: Fault" \
    14 384 280 $WHITE "Sec Inj unstable zone below:" 14 656 280 $WHITE "0.8 ms"
# The secondaries' unstable zone as the frame that first shows the T's or U's
# outcome has it: the flow's own (2000 cc/min after the T: 0.9 ms), not the
# flow's before it, which only the message timer's redraw 5 seconds later
# would mend.
unstable_zone() {
    "$check" text "$out/$1.ppm" "$out/app/Resources/lucon.ttf" 14 656 280 $WHITE "$2" >"$out/$1.zone" 2>&1 ||
        { cat "$out/$1.zone"; fail "$1: the unstable zone does not show $2 (see $out/$1.ppm)"; }
}
keys t
expect_text flow_ready 14 1064 42 $WHITE "Status: Ready"
unstable_zone flow_ready "0.9 ms"
keys u
said="Undone with the 1 other tweak it made"
expect_text undone 14 "$(centred_x 76 "$said")" 350 $TEXT "$said" 14 1064 42 $WHITE "Status: Fault"
unstable_zone undone "0.8 ms"

# The export keeps the lag of the first T (bytes 6-7 of record 8D: 0F 80).
keys x
expect_text exported 14 104 14 ffff32 "~Injectors"
[ -f "$dat/~Injectors.dat" ] || fail "no ~Injectors.dat in DATFILES"
lag=$(record_8d "$dat/~Injectors.dat" | cut -c15-18)
[ "$lag" = 0F80 ] || fail "record 8D bytes 6-7 are $lag, not 0F80: $(record_8d "$dat/~Injectors.dat")"
keys Escape
expect_exit
echo "e2e undo OK"
