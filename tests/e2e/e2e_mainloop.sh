#!/usr/bin/env bash
# The findings path on our sample file: Tab scans the pages and the scan ends
# with the sample's eight findings, the analysis report opens by itself and a
# key closes it, T tweaks the finding under the cursor (its status turns
# "Ready"), X exports: the tweak log holds its header and the tweak's block,
# the exported file differs from the sample only in the tweaked cell, and it
# reads back with that finding gone from a second scan.
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup
dat="$out/app/DATFILES"
RED=ff0000 GREEN=00ff00

open_sample_page0

# The scan: one page every 0.2 s with the banner; its end opens the report.
keys Tab
expect_moving scanning text "$out/app/Resources/lucon.ttf" 14 320 14 $WHITE "Analysing your data file for mistakes and performance tweaking" \
    14 1128 14 $WHITE "Scan"
expect_text report 14 200 112 $WHITE "Report of Data File analysis" \
    14 32 154 $TEXT "Quorvane has 8 recommended tweaks for your file, 0 % have been applied" \
    14 32 224 $TEXT "Settings Page: 1" 14 192 224 $TEXT "IGL Map" 14 472 224 $RED "2" 14 544 224 $KEY_GREEN "0" \
    14 32 252 $TEXT "Settings Page: 2" 14 192 252 $TEXT "IGT Map" 14 472 252 $RED "2" 14 544 252 $KEY_GREEN "0" \
    14 32 280 $TEXT "Settings Page: 3" 14 192 280 $TEXT "Inj correction map" 14 472 280 $RED "1" \
    14 32 308 $TEXT "Settings Page: 4" 14 192 308 $TEXT "Base Fuel Map" 14 472 308 $RED "1" \
    14 32 336 $TEXT "Settings Page: 5" 14 472 336 $TEXT "No faults found" \
    14 32 364 $TEXT "Settings Page: 6" 14 472 364 $TEXT "No faults found" \
    14 32 392 $TEXT "Settings Page: 7" 14 192 392 $TEXT "Special functions & boost setup" \
    14 472 392 $RED "2" 14 544 392 $KEY_GREEN "0" \
    14 1008 420 $GREEN "Excellent" 14 1008 714 $GREEN "Excellent"

# A key closes the report: the tweak view on page 1 with its first finding.
keys space
expect_text findings 14 1128 14 $WHITE "Tweak" 14 24 42 $WHITE "Settings Pg:1" \
    14 320 42 $WHITE "Fault: 1 / 8" 14 696 42 $WHITE "Detail: IGL low for starting cell P: 10 N: 2" \
    14 1064 42 $WHITE "Status: Fault" !14 200 112 $WHITE "Report of Data File analysis"

# T applies the tweak of the finding under the cursor.
keys t
expect_text tweaked 14 1128 14 $WHITE "Tweak" 14 320 42 $WHITE "Fault: 1 / 8" \
    14 1064 42 $WHITE "Status: Ready" !14 1064 42 $WHITE "Status: Fault"
[ "$(ls -A "$dat" | wc -l)" = 2 ] || fail "files appeared in DATFILES before the export"
[ -e "$out/app/Logfile.txt" ] && fail "a tweak log was written before the export"

# X exports the tuned file and writes the tweak log.
keys x
saved="Your tuned file has been saved as: ~$SAMPLE"
expect_text exported 14 "$(centred_x 76 "$saved")" 350 $TEXT "$saved" 14 104 14 ffff32 "~Sample-FC3S"
[ -f "$dat/~$SAMPLE" ] || fail "no ~$SAMPLE in DATFILES"
[ "$(ls -A "$dat" | wc -l)" = 3 ] || fail "DATFILES holds other files: $(ls -A "$dat")"

# The exported file: the same records (written in ascending order) but the
# leading and trailing advance records of the tweaked cell (N 2, P 10: byte 29
# of records 76 and 81), whose two advances rose by 2 degrees.
diff <(tr -d '\r' <"$dat/$SAMPLE" | sort) <(tr -d '\r' <"$dat/~$SAMPLE" | sort) >"$out/export.diff" || true
[ "$(grep -c '^[<>]' "$out/export.diff")" = 4 ] || { cat "$out/export.diff"; fail "the export changed other records"; }
cell_changed() {  # <record id> <old byte> <new byte>
    local old new
    old=$(tr -d '\r' <"$dat/$SAMPLE" | grep "^$1")
    new=$(tr -d '\r' <"$dat/~$SAMPLE" | grep "^$1")
    [ "${old:0:60}" = "${new:0:60}" ] && [ "${old:62}" = "${new:62}" ] &&
        [ "${old:60:2}" = "$2" ] && [ "${new:60:2}" = "$3" ] ||
        { cat "$out/export.diff"; fail "record $1: not only its cell changed from $2 to $3"; }
}
cell_changed 76 21 23   # leading advance 8 -> 10 degrees
cell_changed 81 1D 1F   # trailing advance 4 -> 6 degrees (split 4 kept)

# The tweak log: a new file with its header for the sample and the block of
# scan 1 listing the one tweak.
log="$out/app/Logfile.txt"
[ -f "$log" ] || fail "no Logfile.txt after the export"
tr -d '\r' <"$log" >"$out/log.txt"
head_line="Quorvane Automated logfile for data file: $SAMPLE"
bar() { printf '%*s\n' "${#1}" '' | tr ' ' '='; }
[ "$(sed -n 1p "$out/log.txt")" = "$(bar "$head_line")" ] && [ "$(sed -n 2p "$out/log.txt")" = "$head_line" ] &&
    grep -Eq '^Tweaked on: [0-9]{2}-[0-9]{2}-[0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}$' "$out/log.txt" &&
    grep -qxF "RX7 model:               FC3S" "$out/log.txt" &&
    grep -qxF "Flow mods & porting:     Stock" "$out/log.txt" &&
    grep -qxF "Primary Injectors type:  550 cc/min" "$out/log.txt" &&
    grep -qxF "Boost sensor type:       Stock unit" "$out/log.txt" || { cat "$out/log.txt"; fail "the log's header"; }
scan_line="Tweaks applied on scan number: 1"
tweak_line="(1) Increased IGL for better starting torque at P: 10 N: 2"
total_line="Total number of applied tweaks on this scan: 1"
{ bar "$scan_line"; echo "$scan_line"; bar "$scan_line"; bar "IGL Map"; echo "IGL Map"; bar "IGL Map"
  echo "$tweak_line"; echo; bar "$total_line"; echo "$total_line"; bar "$total_line"; echo; } >"$out/log_block.txt"
diff <(tail -n 12 "$out/log.txt") "$out/log_block.txt" || { cat "$out/log.txt"; fail "the log's scan block"; }
[ "$(grep -c "^$head_line\$" "$out/log.txt")" = 1 ] && [ "$(grep -c '^Tweaks applied' "$out/log.txt")" = 1 ] ||
    fail "the log holds more than one header or block"

# The exported file reads back: back to the selector, load it, scan it again:
# the tweaked finding is gone.
keys q
SELECTOR_COLOURS=("$LIGHT_BLUE" ffff32)
expect_selector selector_after_export Sample-FC3S "~Sample-FC3S"
keys Right
keys Return
expect_text exported_loaded 14 104 14 ffff32 "~Sample-FC3S" 14 24 42 $WHITE "Settings Pg:0" \
    14 264 112 $WHITE "Car configuration:"
keys Return
expect_text exported_view 14 1128 14 $WHITE "View"
keys Tab
expect_text second_report 14 200 112 $WHITE "Report of Data File analysis" \
    14 32 154 $TEXT "Quorvane has 7 recommended tweaks for your file, 0 % have been applied" \
    14 472 224 $RED "1" 14 472 252 $RED "2" 14 472 280 $RED "1" 14 472 308 $RED "1" 14 472 392 $RED "2" 14 1008 420 $GREEN "Excellent" 14 1008 714 $GREEN "Excellent"
keys space
expect_text second_findings 14 320 42 $WHITE "Fault: 1 / 7" 14 696 42 $WHITE "Detail: Too low IGL at P: 2 N: 7" \
    14 1064 42 $WHITE "Status: Fault" !14 200 112 $WHITE "Report of Data File analysis"
keys Escape
expect_exit
echo "e2e mainloop OK"
