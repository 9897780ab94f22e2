#!/bin/sh
# Prints THIRD-PARTY-NOTICES.txt of the Windows programs: which libraries each program is linked
# with, then each library's notice and licence, taken from the Debian packages and the sources
# the build used, so that they describe what is linked in. Run from the top of the source tree
# after scripts/build.sh windows.
set -eu

# The window reads renders as the converter does; the converter parses its command line too.
window="openexr imath zlib json gcc mingw"
converter="cli11 $window"

summary() {
    case $1 in
        cli11) echo "CLI11 (command-line parsing), BSD 3-clause licence" ;;
        openexr) echo "OpenEXR (reading Cryptomatte images), BSD 3-clause licence" ;;
        imath) echo "Imath (OpenEXR's vectors and half floats), BSD 3-clause licence" ;;
        zlib) echo "zlib (OpenEXR's compression), zlib licence" ;;
        json) echo "nlohmann/json (Cryptomatte manifests), MIT licence" ;;
        gcc) echo "The GCC runtime libraries (libgcc, libstdc++), GPL 3 with the GCC Runtime Library Exception" ;;
        mingw) echo "The MinGW-w64 runtime and winpthreads, ZPL 2.1, MIT (expat) and BSD licences" ;;
    esac
}

notice() {
    case $1 in
        cli11) echo "=== CLI11 ==="; cat /usr/share/doc/libcli11-dev/copyright ;;
        openexr) echo "=== OpenEXR ==="; cat build-windows/libraries/share/licenses/openexr/LICENSE.md ;;
        imath) echo "=== Imath ==="; cat build-windows/libraries/share/licenses/imath/LICENSE.md ;;
        zlib) echo "=== zlib ==="; cat /usr/share/doc/libz-mingw-w64-dev/copyright ;;
        json) echo "=== nlohmann/json ==="; cat /usr/share/doc/nlohmann-json3-dev/copyright ;;
        gcc)
            echo "=== The GCC runtime libraries: GCC Runtime Library Exception ==="
            sed -n '/^GCC RUNTIME LIBRARY EXCEPTION/,/requirements of the license of GCC\./p' \
                /usr/share/doc/gcc-mingw-w64-base/copyright
            echo
            echo "=== The GCC runtime libraries: GNU General Public License, version 3 ==="
            cat /usr/share/common-licenses/GPL-3 ;;
        mingw) echo "=== The MinGW-w64 runtime and winpthreads ==="; cat /usr/share/doc/mingw-w64-common/copyright ;;
    esac
}

cat <<'TEXT'
Third-party software in Tessary for Windows

Both programs are linked statically with libraries of others. Their notices and licences
follow the lists.

TEXT
for program in tessary.exe tessary-convert.exe; do
    echo "$program holds:"
    if [ "$program" = tessary.exe ]; then libraries=$window; else libraries=$converter; fi
    for library in $libraries; do echo "  - $(summary "$library")"; done
    echo
done
for library in $converter; do  # the converter holds every library the window holds
    notice "$library"
    echo
done
