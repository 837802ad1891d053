#!/usr/bin/env bash
# Import over a data file that DATFILES already holds under another case: the
# red question, N keeps both files as they were, Y replaces the data file under
# its existing spelling together with its datalog.
app=$1 out=$2 check=$3
source "$(dirname "$0")/lib.sh"
e2e_setup

mkdir -p "$out/app/Incoming"
printf 'imported map\r\n' >"$out/app/Incoming/sample-fc3s.dat"
printf 'imported log\r\n' >"$out/app/Incoming/sample-fc3s.txt"
cp "$out/app/DATFILES/Sample-FC3S.dat" "$out/shipped.dat"
cp "$out/app/DATFILES/Sample-FC3S.txt" "$out/shipped.txt"
QUESTION="File exists - replace it and its datalog? (Y/N)"

# The chooser opens in the program folder: "..", DATFILES, Incoming, Resources;
# in Incoming the one data file follows "..".
choose_incoming_file() {
    keys i
    expect_text "chooser_$1" 14 480 112 $HIGHLIGHT "Quorvane PFC map file importer"
    keys Down Down Return
    expect_text "incoming_$1" 14 216 140 $WHITE "Folder: $out/app/Incoming"
    keys Down Return
    expect_text "question_$1" 14 408 350 $WHITE "$QUESTION"
}

start_program
dismiss_update_panel
expect_selector selector Sample-FC3S

choose_incoming_file no
keys n
expect_selector selector_kept Sample-FC3S
cmp "$out/shipped.dat" "$out/app/DATFILES/Sample-FC3S.dat" || fail "N replaced the data file"
cmp "$out/shipped.txt" "$out/app/DATFILES/Sample-FC3S.txt" || fail "N replaced the datalog"
[ "$(ls -A "$out/app/DATFILES" | tr '\n' ' ')" = "Sample-FC3S.dat Sample-FC3S.txt " ] ||
    fail "N changed DATFILES: $(ls -A "$out/app/DATFILES")"

choose_incoming_file yes
keys y
expect_text imported 14 472 350 $WHITE "File copied to DATFILES folder"
cmp "$out/app/Incoming/sample-fc3s.dat" "$out/app/DATFILES/Sample-FC3S.dat" ||
    fail "Y did not replace the data file under its own spelling"
cmp "$out/app/Incoming/sample-fc3s.txt" "$out/app/DATFILES/Sample-FC3S.txt" ||
    fail "Y did not replace the datalog"
[ "$(ls -A "$out/app/DATFILES" | tr '\n' ' ')" = "Sample-FC3S.dat Sample-FC3S.txt " ] ||
    fail "DATFILES holds other files: $(ls -A "$out/app/DATFILES")"
# The notice stands for a second and the selector then starts afresh, which
# drops keys typed meanwhile: wait for it before the next key.
sleep 1.5
expect_selector selector_after Sample-FC3S
keys Escape
expect_exit
echo "e2e import OK"
