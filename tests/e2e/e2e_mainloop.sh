#!/usr/bin/env bash
# The main loop on our sample file: Tab scans the pages, the scan ends (the
# pages that are not built find nothing, so the congratulations box shows and
# T has nothing to tweak), Up opens the report and a key closes it, the clone
# menu exports a new data file that reads back; no tweak log is written.
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup
dat="$out/app/DATFILES"

start_program
dismiss_update_panel
expect_selector selector Sample-FC3S
keys Return
expect_text page0_form 14 1128 14 $WHITE "Config"
keys Return
expect_text page0 14 1128 14 $WHITE "View" 14 24 42 $WHITE "Settings Pg:0"

# The scan: one page every 0.2 s with the banner, then the congratulations.
keys Tab
expect_moving scanning text "$out/app/Resources/lucon.ttf" 14 320 14 $WHITE "Analysing your data file for mistakes and performance tweaking" \
    14 1128 14 $WHITE "Scan"
congrats=$'\x11'" Congratulations! No faults found & no further tweaks are required. "$'\x10'
expect_text scan_end 14 "$(centred_x 75 "$congrats")" 350 $TEXT "$congrats" \
    14 24 42 $WHITE "Settings Pg:1" 14 1128 14 $WHITE "View"

# Up opens the report; any key closes it.
keys Up
expect_text report 14 200 112 $WHITE "Report of Data File analysis"
"$check" differs "$out/report.ppm" "$out/scan_end.ppm" 600 100 1180 740 30 || fail "the report looks like the page"
keys space
expect_text report_closed 14 24 42 $WHITE "Settings Pg:1" !14 200 112 $WHITE "Report of Data File analysis"

# T: nothing found, nothing to tweak; the loop stays in its view mode.
keys t
expect_text after_t 14 1128 14 $WHITE "View" !14 1128 14 $WHITE "Tweak"
[ "$(ls -A "$dat")" = "$SAMPLE" ] || fail "files appeared in DATFILES before the export"

# The clone menu on page 0 exports a clone for another firmware version.
keys Left
expect_text back_to_page0 14 24 42 $WHITE "Settings Pg:0"
keys alt+x
expect_text clone_menu 14 384 350 $WHITE "Select your PFC version number to generate clone file" \
    14 416 406 $WHITE "(2) Export clone as v5.08 13B-REW file"
keys 2
saved="Your tuned file has been saved as: ~$SAMPLE"
expect_text exported 14 "$(centred_x 76 "$saved")" 350 $TEXT "$saved" 14 104 14 ffff32 "~Sample-FC3S"
[ -f "$dat/~$SAMPLE" ] || fail "no ~$SAMPLE in DATFILES"
[ "$(ls -A "$dat" | wc -l)" = 2 ] || fail "DATFILES holds other files: $(ls -A "$dat")"
# Same records (written in ascending order) but the firmware version record.
diff <(tr -d '\r' <"$dat/$SAMPLE" | sort) <(tr -d '\r' <"$dat/~$SAMPLE" | sort) >"$out/export.diff" || true
[ "$(grep -c '^[<>]' "$out/export.diff")" = 2 ] && grep -q '^< F5352E303720$' "$out/export.diff" &&
    grep -q '^> F5352E303820$' "$out/export.diff" || { cat "$out/export.diff"; fail "the export changed other records"; }
[ -e "$out/app/Logfile.txt" ] && fail "a tweak log was written without a tweak"

# The exported file reads back: back to the selector, load it.
keys q
SELECTOR_COLOURS=("$TEXT" ffff32)
expect_selector selector_after_export Sample-FC3S "~Sample-FC3S"
keys Right
keys Return
expect_text exported_loaded 14 104 14 ffff32 "~Sample-FC3S" 14 24 42 $WHITE "Settings Pg:0" \
    14 264 112 $WHITE "Car configuration:"
keys Return
expect_text exported_view 14 1128 14 $WHITE "View"
keys Escape
expect_exit
echo "e2e mainloop OK"
