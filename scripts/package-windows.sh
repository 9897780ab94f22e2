#!/bin/sh
# Builds the Windows programs and packs them with their documents:
# dist/tessary-VERSION-windows-x64.zip (tessary-convert.exe, README, LICENSE and the notices
# of what the static build links in), and the installer dist/tessary-VERSION-windows-x64-setup.exe
# with the same files, plus the window program when build-windows/ui/tessary.exe has been built.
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
  - OpenEXR and Imath (reading Cryptomatte images), BSD 3-clause licence
  - zlib (OpenEXR's compression), zlib licence
  - nlohmann/json (Cryptomatte manifests), MIT licence
  - The GCC runtime libraries (libgcc, libstdc++), GPL 3 with the GCC Runtime Library Exception
  - The MinGW-w64 runtime and winpthreads, ZPL 2.1, MIT (expat) and BSD licences

TEXT
    echo "=== CLI11 ==="
    cat /usr/share/doc/libcli11-dev/copyright
    echo
    echo "=== OpenEXR ==="
    cat build-windows/libraries/share/licenses/openexr/LICENSE.md
    echo
    echo "=== Imath ==="
    cat build-windows/libraries/share/licenses/imath/LICENSE.md
    echo
    echo "=== zlib ==="
    cat /usr/share/doc/libz-mingw-w64-dev/copyright
    echo
    echo "=== nlohmann/json ==="
    cat /usr/share/doc/nlohmann-json3-dev/copyright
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

# The installer, made with Debian's NSIS (packaging/windows/tessary.nsi). makensis works in the
# script's folder, so every path it gets is absolute.
here=$(pwd)
set -- -V2 -DVERSION="$version" -DSTAGE="$here/$stage" -DOUTFILE="$here/dist/$name-setup.exe"
if convert ui/tessary.png build-windows/package/tessary.ico 2>/dev/null; then
    set -- "$@" -DICON="$here/build-windows/package/tessary.ico"
fi
# The window stays out of the zip, which is the converter's alone.
if [ -f build-windows/ui/tessary.exe ]; then
    x86_64-w64-mingw32-strip -o build-windows/package/tessary.exe build-windows/ui/tessary.exe
    set -- "$@" -DWITH_WINDOW="$here/build-windows/package/tessary.exe"
fi
rm -f "dist/$name-setup.exe"
makensis "$@" packaging/windows/tessary.nsi >&2

echo "dist/$name.zip"
echo "dist/$name-setup.exe"
