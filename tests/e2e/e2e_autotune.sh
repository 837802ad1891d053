#!/usr/bin/env bash
# The autotune on our sample pair: "A" shows the target map screen, Enter the
# datalog viewer, Enter page 4's zone choice; "A" there tunes the normal zone
# and says so. X exports "+Sample-FC3S-Auto.dat": its base pulses are the tune's
# (tune_check runs the same tune and compares), no tweak log is written, and
# the file is listed orange, loads and scans. "?" and G then show page 3 in
# air-fuel ratios.
app=$1 out=$2 check=$3
tune_check="$(dirname "$check")/tune_check"
source "$(dirname "$0")/lib.sh"
e2e_setup
dat="$out/app/DATFILES"
exported="+Sample-FC3S-Auto.dat"
GREEN=00ff00

open_sample_page0

# The target map screen in autotune mode, then the viewer, then the zone choice.
open_zone_choice

# A: the normal zone (all but the idle block) is tuned.
keys a
tuned="Auto Tune successfully tuned your maps & ready to export"
expect_text tuned 14 "$(centred_x 76 "$tuned")" 350 $TEXT "$tuned" 10 950 511 $TEXT "Autotune mode: Idle protect"
[ "$(ls -A "$dat" | wc -l)" = 2 ] || fail "files appeared in DATFILES before the export"

# X exports the tuned file; no tweak log (the findings view was never open).
keys x
saved="Your tuned file has been saved as: $exported"
expect_text exported 14 "$(centred_x 76 "$saved")" 350 $TEXT "$saved"
[ -f "$dat/$exported" ] || fail "no $exported in DATFILES"
[ "$(ls -A "$dat" | wc -l)" = 3 ] || fail "DATFILES holds other files: $(ls -A "$dat")"
[ -e "$out/app/Logfile.txt" ] && fail "a tweak log was written"
check_exported_tune

# The export is listed orange ("+" sorts first), loads and scans.
open_export_page0
keys Tab
# The report's words under its dials come once the dials are drawn: then it takes a key.
expect_text report 14 200 112 $WHITE "Report of Data File analysis" 14 1008 420 $GREEN "Excellent"
keys space
expect_text findings 14 1128 14 $WHITE "Tweak" !14 200 112 $WHITE "Report of Data File analysis"
keys Tab
expect_text page_view 14 1128 14 $WHITE "View"

# "?": the generator; G rewrites the correction map with the true target
# ratios and shows page 3 in air-fuel ratios.
keys question
expect_text generator 14 1120 14 $WHITE "MAP Gen" 14 608 28 $WHITE "[" 14 616 28 $HIGHLIGHT "G" \
    14 624 28 $WHITE "] Regen true AFR Inj map"
keys g
regen="AFR map has been regenerated with true target values!"
# Cell P01 N01 reads the target 12.50 (its correction stores 12.502), in the
# colour of its place in the map's range.
expect_text page3_afr 14 "$(centred_x 76 "$regen")" 350 $TEXT "$regen" 14 24 42 $WHITE "Settings Pg:3" \
    14 64 182 ca8800 "12.50"
# The regenerated maps are not exported: Esc asks, Y ends.
keys Escape y
expect_exit
echo "e2e autotune OK"
