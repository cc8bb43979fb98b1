#!/bin/sh
# What `cmake --install` puts in place: both programs, for each a desktop entry
# that desktop-file-validate accepts and that runs the installed program on the
# opened file, its icon, and AppStream metainfo that appstreamcli accepts.
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAILED: cmake --install"; exit 1; }
failed=0
fail() {
    echo "FAILED: $1"
    failed=1
}

for id in org.quel.Quelfit org.quel.Quelplot; do
    desktop=$prefix/share/applications/$id.desktop
    desktop-file-validate "$desktop" || fail "$id.desktop is not valid"
    program=$(sed -n 's/^Exec=\([a-z]*\) %f$/\1/p' "$desktop")
    [ -n "$program" ] && [ -x "$prefix/bin/$program" ] || fail "$id.desktop does not run an installed program on %f"
    grep -qx "Icon=$id" "$desktop" || fail "$id.desktop names another icon"
    [ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "$id.svg is not installed"
    appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
        fail "$id.metainfo.xml is not valid"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" ||
        fail "$id.metainfo.xml does not launch $id.desktop"
    # Each window says which entry it belongs to, and neither entry offers
    # itself for every text file.
    grep -qx "StartupWMClass=$program" "$desktop" || fail "$id.desktop names no StartupWMClass $program"
    grep -q "^MimeType=" "$desktop" && fail "$id.desktop claims file types that are not its own"
    gzip -dc "$prefix/share/man/man1/$program.1.gz" 2>/dev/null | grep -qi "^\.TH $program 1" ||
        fail "the manual page of $program is not installed or does not read"
done
[ -s "$prefix/share/doc/quel/copyright" ] && [ -s "$prefix/share/doc/quel/changelog.gz" ] ||
    fail "the copyright file or the changelog is not installed"
"$prefix/bin/quelfit" --version | grep -qx "quelfit [0-9.]*" || fail "the installed quelfit does not run"
# The installed quelfit finds the installed window program (whose usage error
# shows it was reached).
QT_QPA_PLATFORM=offscreen "$prefix/bin/quelfit" a.txt b.txt 2>&1 |
    grep -qx "quelfit: one measurement file at most (quelfit --help)" ||
    fail "the installed quelfit does not start the installed window program"
# ... and hands it batch runs that draw figures.
(cd "$prefix" && printf 'n\t6\n1\t9\n2\t6\n3\t4.5\n4\t3.7\n5\t3.3\n6\t3.2\n' >d.txt &&
    "$prefix/bin/quelfit" --batch --quiet --figure f --svg d.txt >/dev/null 2>&1 && [ -s f/d.svg ]) ||
    fail "the installed quelfit does not draw a batch run's figure"

# The Python module, from where installation put it (in a build that has it).
if grep -q "^QUEL_PYTHON:BOOL=ON" "$build/CMakeCache.txt"; then
    site=$(find "$prefix/lib" -type d -name quel -path "*-packages/quel" | head -n 1)
    [ -n "$site" ] && PYTHONPATH=$(dirname "$site") /usr/bin/python3 -c \
        "import quel; r = quel.fit([9, 6, 4.5, 3.7, 3.3, 3.2]); assert r['result']['least_squares']['fitted']" ||
        fail "the installed Python module quel does not fit"
fi

exit $failed
