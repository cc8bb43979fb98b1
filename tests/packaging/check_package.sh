#!/bin/sh
# The Debian package as `make package` builds it: lintian finds nothing to say.
set -u
build=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$folder" >"$folder/cpack.log" 2>&1 ||
    { cat "$folder/cpack.log"; echo "FAILED: cpack"; exit 1; }
# Root is what the set-up runs as; lintian only advises against it.
lintian --tag-display-limit 0 "$folder"/*.deb 2>&1 | grep -v "running with root privileges" >"$folder/lintian.log"
if [ -s "$folder/lintian.log" ]; then
    cat "$folder/lintian.log"
    echo "FAILED: lintian has something to say about the package"
    exit 1
fi
