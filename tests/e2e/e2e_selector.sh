#!/usr/bin/env bash
# The title screen and the selector in a fresh program folder with our sample
# data file; an import through the in-window chooser from a folder outside
# DATFILES; loading a file shows page 0; Esc ends the program.
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup

# A data file and its datalog somewhere else, under a name with blanks.
mkdir -p "$out/app/Incoming"
cp "$out/app/DATFILES/$SAMPLE" "$out/app/Incoming/Track day (v2).dat"
printf 'RPM,PIM\r\n1000,2000\r\n' >"$out/app/Incoming/Track day (v2).txt"

start_program
dismiss_update_panel
expect_selector selector Sample-FC3S

# I opens the chooser in the program folder: "..", DATFILES, Incoming, Resources.
keys i
expect_text chooser 14 480 112 $HIGHLIGHT "Quorvane PFC map file importer" \
                    14 216 140 $WHITE "Folder: $out/app"
keys Down Down Return
expect_text chooser_incoming 14 216 140 $WHITE "Folder: $out/app/Incoming"
keys Down Return
expect_text imported 14 472 350 $WHITE "File copied to DATFILES folder"
cmp "$out/app/Incoming/Track day (v2).dat" "$out/app/DATFILES/Track day (v2).dat" ||
    fail "the imported data file differs from its source"
cmp "$out/app/Incoming/Track day (v2).txt" "$out/app/DATFILES/Track day (v2).txt" ||
    fail "the imported datalog differs from its source"
ls -A "$out/app/DATFILES" >"$out/datfiles.txt"
[ "$(wc -l <"$out/datfiles.txt")" = 4 ] || { cat "$out/datfiles.txt"; fail "DATFILES holds other files"; }

# The folder listed again: the sample first, the import with its datalog in light blue.
SELECTOR_COLOURS=("$LIGHT_BLUE" "$LIGHT_BLUE")
expect_selector selector_after_import Sample-FC3S "Track day (v2)"

# Enter loads the selected file: page 0 with the first-run prompt over it.
keys Return
expect_text page0 14 24 14 $WHITE "Dat file:" 14 104 14 ffff32 "Sample-FC3S" \
                  14 24 42 $WHITE "Settings Pg:0" 14 264 112 $WHITE "Car configuration:"
# The form is open (the first run); Enter closes it, Esc ends the program.
keys Return
expect_text page0_view 14 1128 14 $WHITE "View"
keys Escape
expect_exit
echo "e2e selector OK"
