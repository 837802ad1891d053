# Shared steps of the end-to-end tests: a private Xvfb display, the real program
# started in a fresh copy of its folder, keys sent with xdotool, screenshots
# taken once the picture stands still and checked by shot_check.
#
# A test script sets app, out and check (the program folder, its own output
# folder and the shot_check executable), sources this file and calls e2e_setup.
# Screenshots are window-sized PPM files in $out (convert them to look at them).

set -euo pipefail

# No test ever talks to the outside: the update run goes to a loopback port
# with nothing listening, and no proxy is used.
export QUORVANE_UPDATE_BASE_URL=http://127.0.0.1:9/
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy ftp_proxy FTP_PROXY \
      no_proxy NO_PROXY

XVFB_PID=""
PROG_PID=""
WID=""
WX=0
WY=0
SAMPLE=Sample-FC3S.dat

fail() {
    echo "FAIL: $*"
    [ -f "$out/program.log" ] && sed -n 1,40p "$out/program.log"
    exit 1
}

e2e_cleanup() {
    if [ -n "$PROG_PID" ]; then kill "$PROG_PID" 2>/dev/null || true; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}

# A fresh output folder with a copy of the program folder, and the display.
e2e_setup() {
    rm -rf "$out" && mkdir -p "$out" && cp -r "$app" "$out/app"
    # A fresh copy starts as a first run: no settings files, no logs.
    rm -f "$out/app/Resources/Myconfig.bin" "$out/app/Resources/Options.bin" \
          "$out/app/Logfile.txt" "$out/app/Errorlog.txt"
    [ -f "$out/app/DATFILES/$SAMPLE" ] || fail "the program folder holds no $SAMPLE"
    trap e2e_cleanup EXIT
    # A display number of our own, at random well above the low numbers that
    # -displayfd hands out: Xvfb servers of other sessions on this machine may
    # take those too (from another process namespace our lock file looks
    # stale), and a server that takes ours cuts the program off its display.
    local attempt n i
    for attempt in $(seq 20); do
        n=$((1000 + (RANDOM * 32768 + RANDOM) % 50000))
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        # -noreset: without it the server resets when its last client leaves
        # (the readiness probe below), and refuses whoever connects meanwhile:
        # the program then could not open the display now and then.
        Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$out/xvfb.log" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        echo "$n" >"$out/display"
        # The server answers before anything is started on it.
        for i in $(seq 200); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
            sleep 0.05
        done
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    cat "$out/xvfb.log"
    fail "no Xvfb display could be started"
}

# Starts the program in its folder and waits for its 1200 x 768 window.
start_program() {
    (cd "$out/app" && exec ./Quorvane) >>"$out/program.log" 2>&1 &
    PROG_PID=$!
    WID=""
    local i
    for i in $(seq 300); do
        WID=$(xdotool search --name '^Quorvane$' 2>/dev/null | head -n1 || true)
        [ -n "$WID" ] && break
        kill -0 "$PROG_PID" 2>/dev/null || fail "the program ended before it showed a window"
        sleep 0.1
    done
    [ -n "$WID" ] || fail "no window titled Quorvane"
    local X Y WIDTH HEIGHT SCREEN
    for i in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$WID" 2>/dev/null)" || true
        [ "${WIDTH:-0}" = 1200 ] && break
        sleep 0.1
    done
    [ "${WIDTH:-0}" = 1200 ] && [ "${HEIGHT:-0}" = 768 ] || fail "window is not 1200 x 768 (${WIDTH:-?} x ${HEIGHT:-?})"
    WX=$X WY=$Y
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
}

# Sends keys (xdotool key names) to the program's window, one after the other.
keys() {
    xdotool windowfocus "$WID" 2>/dev/null || true
    local k
    for k in "$@"; do
        xdotool key "$k" 2>/dev/null || true
        sleep 0.15
    done
}

# Sends keys (xdotool key names) all at once, 1 ms apart as the fastest
# typing, without waiting for the program: every press must arrive however
# long the passes they land in take.
keys_at_once() {
    xdotool windowfocus "$WID" 2>/dev/null || true
    xdotool key --delay 1 "$@" 2>/dev/null || true
}

# A screenshot of the window once two shots in a row are the same (bounded).
shot() {
    local name=$1 prev="$out/.prev.ppm" cur="$out/.cur.ppm" i
    rm -f "$prev"
    for i in $(seq 40); do
        import -silent -window root -crop "1200x768+$WX+$WY" +repage "ppm:$cur" 2>/dev/null ||
            fail "import could not take a screenshot"
        if [ -f "$prev" ] && cmp -s "$prev" "$cur"; then
            mv "$cur" "$out/$name.ppm"
            return 0
        fi
        mv "$cur" "$prev"
        sleep 0.12
    done
    mv "$prev" "$out/$name.ppm"
    echo "note: $name never stood still"
}

# For screens that move on their own (the scan): single screenshots until
# shot_check accepts one, at most 15 tries.
expect_moving() {
    local name=$1 mode=$2 i
    shift 2
    for i in $(seq 15); do
        import -silent -window root -crop "1200x768+$WX+$WY" +repage "ppm:$out/$name.ppm" 2>/dev/null ||
            fail "import could not take a screenshot"
        if "$check" "$mode" "$out/$name.ppm" "$@" >"$out/$name.check" 2>&1; then
            echo "screen $name: OK"
            return 0
        fi
        sleep 0.1
    done
    cat "$out/$name.check"
    fail "screen $name is not as expected (see $out/$name.ppm)"
}

# Takes stable screenshots until shot_check accepts one (at most $EXPECT_SECONDS).
#   expect <name> <shot_check mode> <arguments after the screenshot>...
expect() {
    local name=$1 mode=$2
    shift 2
    local deadline=$((SECONDS + ${EXPECT_SECONDS:-12}))
    while :; do
        shot "$name"
        [ -f "$out/$name.first.ppm" ] || cp "$out/$name.ppm" "$out/$name.first.ppm"
        if "$check" "$mode" "$out/$name.ppm" "$@" >"$out/$name.check" 2>&1; then
            echo "screen $name: OK"
            return 0
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            cat "$out/$name.check"
            fail "screen $name is not as expected (see $out/$name.ppm)"
        fi
        sleep 0.2
    done
}

# Text checks of a screenshot: specs of five words each (see shot_check.cpp).
expect_text() {
    local name=$1
    shift
    expect "$name" text "$out/app/Resources/lucon.ttf" "$@"
}

# The program's colours as rrggbb.
WHITE=ffffff TEXT=dcdcdc KEY_GREEN=00b700 HIGHLIGHT=1cb7e3 LIGHT_BLUE=3285ff ORANGE=ff9b43

# The first start of a folder counts the update check as overdue: the selector
# runs the update at once, which cannot reach the loopback address and waits
# for a key. A start after that has no update panel.
dismiss_update_panel() {
    expect_text update 18 462 558 $WHITE "Press any key to continue" \
                       18 506 522 $WHITE "Download aborted"
    keys space
}

# The selector with the listed data files (names without ".dat", the first one
# selected): the title screen around it, the names in the list's grid (light
# blue unless SELECTOR_COLOURS says otherwise: the sample comes with its
# datalog), the count and the selected name.
expect_selector() {
    local name=$1
    shift
    local specs=() col=18 row=16 n=$# first=$1 x
    for x in "$@"; do
        specs+=(16 $(((col - 1) * 10)) $(((row - 1) * 16)) "${SELECTOR_COLOURS[${#specs[@]} / 5]:-$LIGHT_BLUE}" "$x")
        if [ $col -lt 80 ]; then col=$((col + 31)); else col=18; row=$((row + 1)); fi
    done
    # The selected name is centred on the 22-pixel grid (columns round ties to even).
    local twice=$((92 - ${#first} + 2)) c
    c=$((twice / 2))
    if [ $((twice % 2)) = 1 ] && [ $((c % 2)) = 1 ]; then c=$((c + 1)); fi
    expect_text "$name" 32 513 32 $WHITE "Quorvane" \
        22 455 550 $TEXT "Selected PFC Dat file:" \
        22 $(((c - 1) * 13)) 594 $KEY_GREEN "$first" \
        18 495 180 $TEXT "PFC Dat files ( $n )" \
        "${specs[@]}"
    "$check" frame "$out/$name.ppm" "$out/app/Resources/backscreen.jpg" || fail "frame of $name"
}

# A first start on the sample: the program starts, the update panel goes, the
# selector lists the sample, Enter loads it and Enter closes page 0's first-run
# form, leaving page 0 in view mode.
open_sample_page0() {
    start_program
    dismiss_update_panel
    expect_selector selector Sample-FC3S
    keys Return
    expect_text page0_form 14 1128 14 $WHITE "Config"
    keys Return
    expect_text page0 14 1128 14 $WHITE "View" 14 24 42 $WHITE "Settings Pg:0"
}

# From page 0 of a file with a datalog, before any scan: "A" opens the target
# map screen in automated mode, Enter the datalog viewer and Enter page 4's
# choice of the autotuning zone.
open_zone_choice() {
    keys a
    expect_text target_map 16 68 110 $WHITE "Target AFR Map" 14 1116 14 $WHITE "Autotune" \
        14 320 28 $WHITE "[" 14 328 28 $HIGHLIGHT "Ctrl-V" 14 376 28 $WHITE "] Paste external map" \
        14 232 112 $WHITE "Automated mode"
    keys Return
    expect_text viewer 14 24 42 $WHITE "Log file: Sample-FC3S" 16 65 110 $WHITE "Logfile Data Viewer"
    keys Return
    local prompt=" Select autotuning zone to generate your tuned fuel map "
    expect_text zone_prompt 14 "$(centred_x 76 "$prompt")" 350 $TEXT "$prompt"
}

# tune_check on the sample, its datalog and the export named by $exported in
# $dat (the exported file holds the same tune); its verdict in $out/tune_check.txt.
check_exported_tune() {
    "$tune_check" "$dat/$SAMPLE" "$dat/Sample-FC3S.txt" "$dat/$exported" >"$out/tune_check.txt" ||
        { cat "$out/tune_check.txt"; fail "the exported file is not the tune"; }
    cat "$out/tune_check.txt"
}

# From the main loop after an export: Q, the export listed orange first ("+"
# sorts first), Enter loads it and Enter closes page 0's form.
open_export_page0() {
    keys q
    SELECTOR_COLOURS=("$ORANGE" "$LIGHT_BLUE")
    expect_selector selector_after_export "+Sample-FC3S-Auto" Sample-FC3S
    keys Return
    expect_text exported_loaded 14 24 42 $WHITE "Settings Pg:0"
    keys Return
    expect_text exported_view 14 1128 14 $WHITE "View"
}

# Pixel x of a text centred as the program centres its boxes: the 8-pixel
# column round-to-even(centre - length / 2).
centred_x() {
    local centre=$1 len=${#2}
    local twice=$((2 * centre - len)) c
    c=$((twice / 2))
    if [ $((twice % 2)) = 1 ] && [ $((c % 2)) = 1 ]; then c=$((c + 1)); fi
    echo $(((c - 1) * 8))
}

# Waits for the program to end and checks that it ended cleanly.
expect_exit() {
    local i
    for i in $(seq 80); do kill -0 "$PROG_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$PROG_PID" 2>/dev/null && fail "the program did not end"
    local rc=0
    wait "$PROG_PID" || rc=$?
    PROG_PID=""
    [ "$rc" = 0 ] || fail "exit code $rc"
    echo "program ended cleanly"
}

# Processor time the program has run so far, in nanoseconds, into CPU_NS: the
# sum over its threads of the scheduler's own count (/proc/PID/task/*/schedstat,
# first field), which is exact where /proc/PID/stat counts whole clock ticks.
read_cpu_ns() {
    local t sum=0 ns rest
    [ -d "/proc/$PROG_PID/task" ] || fail "the program is gone"
    for t in /proc/"$PROG_PID"/task/*/schedstat; do
        read -r ns rest <"$t" 2>/dev/null || continue  # a thread that just ended
        sum=$((sum + ns))
    done
    CPU_NS=$sum
}

# The program waiting on its current screen uses at most 1 % of one core over
# $IDLE_SECONDS (5) seconds. The measurement starts 5 seconds after the call:
# a message shown before it goes by then, with the one redraw of the message
# timer, and the window system has settled.
expect_idle() {
    local name=$1 seconds=${IDLE_SECONDS:-5} t0 t1 c0 per_mille
    sleep 5
    read_cpu_ns
    c0=$CPU_NS
    t0=$(date +%s%N)
    sleep "$seconds"
    read_cpu_ns
    t1=$(date +%s%N)
    # Tenths of a percent of one core: processor time over the wall time.
    per_mille=$(( (CPU_NS - c0) * 1000 / (t1 - t0) ))
    echo "idle $name: $(( (CPU_NS - c0) / 1000 )) us of processor in $(( (t1 - t0) / 1000000 )) ms =" \
         "$((per_mille / 10)).$((per_mille % 10)) % of one core"
    [ "$per_mille" -le 10 ] || fail "the waiting $name uses more than 1 % of one core"
}
