#!/usr/bin/env bash
# The datalog viewer on our sample pair: the sample is listed light blue (it
# comes with its datalog); "A", then Enter on the target map screen, opens the
# viewer on "Sample-FC3S" with its valid cells and rating line; Enter judges
# the log, which has no fault, and page 4 asks for the autotuning zone under
# the log's name.
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup

open_sample_page0

# "A" shows the target map screen first; Enter goes on to the viewer: the
# log's name, the count of valid cells (after its three digits), the
# parameter and the filter, the rating line.
keys a
expect_text target_map 16 68 110 $WHITE "Target AFR Map" 14 1116 14 $WHITE "Autotune"
keys Return
expect_text viewer 14 24 42 $WHITE "Log file: Sample-FC3S" 16 65 110 $WHITE "Logfile Data Viewer" \
    14 344 112 $WHITE "valid cells" 14 504 112 $WHITE "Select parameter" \
    14 688 28 $WHITE "] Validate data & proceed" 14 824 112 $WHITE "] Data filter: True Average" \
    12 70 720 $WHITE "Quality:" 12 343 720 $WHITE "Samples/s:"

# Enter: no fault, so no dashboard; page 4's 2D graph with the zone prompt.
keys Return
prompt=" Select autotuning zone to generate your tuned fuel map "
expect_text zone_prompt 14 "$(centred_x 76 "$prompt")" 350 $TEXT "$prompt" \
    14 24 42 $WHITE "Log file: Sample-FC3S" !16 65 110 $WHITE "Warnings Dashboard"
[ "$(ls -A "$out/app/DATFILES" | wc -l)" = 2 ] || fail "the viewer changed DATFILES: $(ls -A "$out/app/DATFILES")"
keys Escape
expect_exit
echo "e2e datalog OK"
