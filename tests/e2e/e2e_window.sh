#!/usr/bin/env bash
# The real window as the desktop sees it: a program that waits for a key uses
# next to no processor, at most 1 % of one core over 5 seconds, on the waiting
# selector and on the waiting main loop (page 0 of the sample file).
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup

start_program
dismiss_update_panel
expect_selector selector Sample-FC3S
expect_idle selector

# Enter loads the sample: page 0 with the first-run form, which Enter closes.
keys Return
expect_text page0_form 14 1128 14 $WHITE "Config"
keys Return
expect_text page0_view 14 24 42 $WHITE "Settings Pg:0" 14 1128 14 $WHITE "View"
expect_idle "main loop"

keys Escape
expect_exit
echo "e2e window OK"
