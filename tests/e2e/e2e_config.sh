#!/usr/bin/env bash
# The first run without settings files: the prompt and the open configuration
# form on page 0; a configuration saved with S is in Resources/Myconfig.bin and
# is still there after Q (back to the selector) and after a new start.
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup
conf="$out/app/Resources/Myconfig.bin"

start_program
dismiss_update_panel
expect_selector selector Sample-FC3S
keys Return
prompt=" Please confirm the new setup options and [S]ave your updated car config."
expect_text first_run 14 "$(centred_x 76 "$prompt")" 350 $TEXT "$prompt" \
    14 1128 14 $WHITE "Config" 14 528 390 $TEXT "Car Setup Details" \
    14 344 410 $TEXT "Air flow mods and porting" 14 672 410 $TEXT "Stock"
[ -e "$conf" ] && fail "Myconfig.bin exists before S"

# First row one step on, then S: saved, the form closed, the setup named.
keys Down Right
expect_text edited 14 672 410 $TEXT "Intake,DP,CB"
keys s
expect_text saved 14 408 112 $WHITE " My Config " 14 672 410 $TEXT "Intake,DP,CB" \
    14 1128 14 $WHITE "View"
[ -s "$conf" ] || fail "S wrote no Myconfig.bin"
cp "$conf" "$out/Myconfig.saved"
# The sixteen setup fields as the form showed them (the sample file's own
# setup), the first one stepped on, on one line ended by CR LF.
fields=$(tr -s ' \r\n' ' ' <"$conf")
[ "$fields" = " 1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 " ] || fail "Myconfig.bin holds: $fields"
[ "$(tail -c 2 "$conf" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "Myconfig.bin does not end in CR LF"

# The configuration is still there when the form is opened and R reloads it.
expect_my_config() {
    local name=$1
    cmp "$conf" "$out/Myconfig.saved" || fail "Myconfig.bin changed ($name)"
    keys Return
    expect_text "${name}_form" 14 1128 14 $WHITE "Config"
    keys r
    expect_text "$name" 14 672 410 $TEXT "Intake,DP,CB" 14 408 112 $WHITE " My Config "
    keys Return
    expect_text "${name}_closed" 14 1128 14 $WHITE "View"
}

# Q: back to the title screen and the selector (the update check is not due now).
keys q
expect_selector selector_after_quit Sample-FC3S
keys Return
expect_text after_quit_page0 14 24 42 $WHITE "Settings Pg:0" !14 "$(centred_x 76 "$prompt")" 350 $TEXT "$prompt"
expect_my_config after_quit
keys Escape
expect_exit

# A new start of the program.
start_program
expect_selector selector_restarted Sample-FC3S
keys Return
expect_text restarted_page0 14 24 42 $WHITE "Settings Pg:0"
expect_my_config restarted
cmp "$conf" "$out/Myconfig.saved" || fail "Myconfig.bin changed"
keys Escape
expect_exit
echo "e2e config OK"
