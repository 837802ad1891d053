#!/usr/bin/env bash
# A newcomer's path on our sample pair: the sample is scanned first with Tab
# (its report says the fuel map is not certified), back to the selector, the
# sample again, "A": the target map screen, Enter the datalog viewer, Enter
# page 4's zone choice, "A" the normal zone, which scores 98 % on the sample's
# log; X exports "+Sample-FC3S-Auto.dat" (tune_check runs the same tune:
# certified, and the file holds it). The export then loads and scans: its
# report counts the same findings on every page as the sample's, and no longer
# warns that the fuel map is not certified.
app=$1 out=$2 check=$3
tune_check="$(dirname "$check")/tune_check"
source "$(dirname "$0")/lib.sh"
e2e_setup
dat="$out/app/DATFILES"
exported="+Sample-FC3S-Auto.dat"
GREEN=00ff00 MAGENTA=c000c0
uncertified="* This fuel map may still be dangerous on boost. Use Auto-tune to certify."

# The report's count line and its Faults and Ready columns of every page.
report_counts() {  # <report screenshot> <name of the crops>
    convert "$1" -crop 600x18+28+152 +repage "ppm:$out/$2_line.ppm" &&
        convert "$1" -crop 160x420+464+216 +repage "ppm:$out/$2_pages.ppm" || fail "cannot crop $1"
}

open_sample_page0

# The scan first. The report's words under its dials come once the dials are
# drawn: then it takes a key.
keys Tab
expect_text sample_report 14 200 112 $WHITE "Report of Data File analysis" 14 1008 420 $GREEN "Excellent" \
    14 304 308 $MAGENTA "*" 14 32 672 $MAGENTA "$uncertified"
report_counts "$out/sample_report.ppm" sample
keys space
expect_text sample_findings 14 1128 14 $WHITE "Tweak" !14 200 112 $WHITE "Report of Data File analysis"

# Back to the selector and the sample again: "A" before any scan.
keys q
expect_selector selector_again Sample-FC3S
keys Return
expect_text page0_form_again 14 1128 14 $WHITE "Config"
keys Return
expect_text page0_again 14 1128 14 $WHITE "View" 14 24 42 $WHITE "Settings Pg:0"
open_zone_choice

# Zone A: the result panel shows the score.
keys a
tuned="Auto Tune successfully tuned your maps & ready to export"
expect_text tuned 14 "$(centred_x 76 "$tuned")" 350 $TEXT "$tuned" \
    14 88 280 $TEXT "AFR Tune Score:" 14 224 280 $TEXT "98%"

# X exports the tuned, certified file.
keys x
saved="Your tuned file has been saved as: $exported"
expect_text exported 14 "$(centred_x 76 "$saved")" 350 $TEXT "$saved"
check_exported_tune
grep -q ", certified$" "$out/tune_check.txt" || fail "the tune did not certify"

# The export loads and scans no worse than the sample, and certified.
open_export_page0
keys Tab
expect_text export_report 14 200 112 $WHITE "Report of Data File analysis" 14 1008 420 $GREEN "Excellent" \
    !14 304 308 $MAGENTA "*" !14 32 672 $MAGENTA "$uncertified"
report_counts "$out/export_report.ppm" export
for part in line pages; do
    cmp -s "$out/sample_$part.ppm" "$out/export_$part.ppm" ||
        fail "the export's report counts other findings than the sample's (see sample_report.ppm, export_report.ppm)"
done
keys space
expect_text export_findings 14 1128 14 $WHITE "Tweak" !14 200 112 $WHITE "Report of Data File analysis"
keys Escape
expect_exit
echo "e2e newcomer OK"
