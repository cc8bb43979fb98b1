#!/bin/sh
# The fitter without a display: help, version and batch mode work, and the
# window refuses with one line and exit code 2 instead of the toolkit's abort.
set -u
quelfit=$1
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
failed=0

expect() {  # description, expected exit code, expected stderr, actual exit code
    if [ "$4" != "$2" ] || [ "$(cat err)" != "$3" ]; then
        echo "FAILED: $1: exit $4, stderr: $(cat err)"
        failed=1
    fi
}

"$quelfit" --help >out 2>err
expect "--help" 0 "" $?
grep -q "quelfit --batch" out || { echo "FAILED: --help names batch mode"; failed=1; }

"$quelfit" --version >out 2>err
expect "--version" 0 "" $?
grep -qx "quelfit [0-9.]*" out || { echo "FAILED: --version prints the version"; failed=1; }

"$quelfit" --batch --help >out 2>err
expect "--batch --help" 0 "" $?

printf 'n\t3\n1\t1\n2\t2\n3\t3\n' >data.txt
"$quelfit" --batch data.txt >out 2>err
expect "--batch FILE" 0 "" $?

line='quelfit: no display: cannot open a window; use --batch to fit without one (quelfit --batch --help)'
"$quelfit" >out 2>err
expect "the window" 2 "$line" $?
"$quelfit" data.txt >out 2>err
expect "the window with a file" 2 "$line" $?
QT_QPA_PLATFORM=xcb "$quelfit" >out 2>err
expect "the window on xcb" 2 "$line" $?

exit $failed
