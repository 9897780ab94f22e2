#!/bin/sh
# Builds the Windows programs and packs them with their documents:
# dist/tessary-VERSION-windows-x64.zip (tessary.exe, tessary-convert.exe, README, LICENSE and the
# notices of what the static build links in), and the installer
# dist/tessary-VERSION-windows-x64-setup.exe with the same files.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh windows
version=$(sed -n 's/^project(Tessary VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tessary-$version-windows-x64
stage=build-windows/package/$name
rm -rf "$stage" && mkdir -p "$stage" dist
x86_64-w64-mingw32-strip -o "$stage/tessary.exe" build-windows/ui/tessary.exe
x86_64-w64-mingw32-strip -o "$stage/tessary-convert.exe" build-windows/cli/tessary-convert.exe
cp README.md "$stage/README.md"
# Notepad before Windows 10 knows only CR LF line ends.
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
scripts/windows-notices.sh | sed 's/$/\r/' >"$stage/THIRD-PARTY-NOTICES.txt"

rm -f "dist/$name.zip"
(cd "$stage/.." && zip -q -r -X "../../dist/$name.zip" "$name")

# The installer, made with Debian's NSIS (packaging/windows/tessary.nsi), with Uninstall.exe.
# makensis works in the script's folder, so every path it gets is absolute.
here=$(pwd)
x86_64-w64-mingw32-strip -o build-windows/package/Uninstall.exe build-windows/packaging/windows/Uninstall.exe
rm -f "dist/$name-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$here/$stage" -DLAUNCHER="$here/build-windows/package/Uninstall.exe" \
    -DICON="$here/ui/tessary.ico" -DOUTFILE="$here/dist/$name-setup.exe" packaging/windows/tessary.nsi >&2

echo "dist/$name.zip"
echo "dist/$name-setup.exe"
