#!/usr/bin/env bash
# The real window as the desktop sees it: it carries our icon, and a program
# that waits for a key uses next to no processor, at most 1 % of one core over
# 5 seconds, on the waiting selector and on the waiting main loop (page 0 of
# the sample file). The terminal stays quiet: on this display there is no
# sound device, and the program writes nothing to standard output or error.
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup

start_program
# _NET_WM_ICON: 64 x 64, then every pixel of Resources/quorvane_icon.png as
# 0xAARRGGBB, row by row.
icon=$(xprop -id "$WID" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^_NET_WM_ICON = //; s/ //g')
want=$(convert "$out/app/Resources/quorvane_icon.png" -depth 8 rgba:- | od -An -v -tu1 |
       awk 'BEGIN { printf "64,64" } { for (i = 1; i <= NF; ++i) { v[n++ % 4] = $i
            if (n % 4 == 0) printf ",%.0f", ((v[3] * 256 + v[0]) * 256 + v[1]) * 256 + v[2] } }')
[ "${icon:0:6}" = "64,64," ] || fail "the window has no 64 x 64 icon: ${icon:0:60}"
[ "$icon" = "$want" ] || fail "the window icon is not Resources/quorvane_icon.png"
echo "window icon: OK"

dismiss_update_panel
expect_selector selector Sample-FC3S
quiet_terminal() {
    [ -s "$out/program.log" ] && fail "the program wrote to the terminal $1: $(head -c 400 "$out/program.log")"
    echo "quiet terminal $1: OK"
}
quiet_terminal "on its start"
expect_idle selector

# Enter loads the sample: page 0 with the first-run form, which Enter closes.
keys Return
expect_text page0_form 14 1128 14 $WHITE "Config"
keys Return
expect_text page0_view 14 24 42 $WHITE "Settings Pg:0" 14 1128 14 $WHITE "View"
expect_idle "main loop"

keys Escape
expect_exit
quiet_terminal "while it ran"
echo "e2e window OK"
