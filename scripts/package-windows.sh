#!/bin/sh
# Builds the Windows programs and packs them with their documents:
# dist/tessary-VERSION-windows-x64.zip (tessary-convert.exe, README, LICENSE and the notices
# of what the static build links in).
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh windows
version=$(sed -n 's/^project(Tessary VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tessary-$version-windows-x64
stage=build-windows/package/$name
rm -rf "$stage" && mkdir -p "$stage" dist
x86_64-w64-mingw32-strip -o "$stage/tessary-convert.exe" build-windows/cli/tessary-convert.exe
cp LICENSE "$stage/LICENSE.txt"
cp README.md "$stage/README.md"

# The notices come from the Debian packages the build used, so they describe what is linked in.
{
    cat <<'TEXT'
Third-party software in tessary-convert.exe

tessary-convert.exe is linked statically with the following libraries. Their notices and
licences follow.

  - CLI11 (command-line parsing), BSD 3-clause licence
  - The GCC runtime libraries (libgcc, libstdc++), GPL 3 with the GCC Runtime Library Exception
  - The MinGW-w64 runtime and winpthreads, ZPL 2.1, MIT (expat) and BSD licences

TEXT
    echo "=== CLI11 ==="
    cat /usr/share/doc/libcli11-dev/copyright
    echo
    echo "=== The GCC runtime libraries: GCC Runtime Library Exception ==="
    sed -n '/^GCC RUNTIME LIBRARY EXCEPTION/,/requirements of the license of GCC\./p' /usr/share/doc/gcc-mingw-w64-base/copyright
    echo
    echo "=== The GCC runtime libraries: GNU General Public License, version 3 ==="
    cat /usr/share/common-licenses/GPL-3
    echo
    echo "=== The MinGW-w64 runtime and winpthreads ==="
    cat /usr/share/doc/mingw-w64-common/copyright
} | sed 's/$/\r/' >"$stage/THIRD-PARTY-NOTICES.txt"
sed -i 's/$/\r/' "$stage/LICENSE.txt"

rm -f "dist/$name.zip"
(cd "$stage/.." && zip -q -r -X "../../dist/$name.zip" "$name")
echo "dist/$name.zip"
