#!/bin/sh
# Builds the libraries that the Windows programs need and Debian has no MinGW build of, from
# Debian's own sources of the versions the Linux build uses: Imath and OpenEXR (static, with
# MinGW's zlib), plus nlohmann-json's headers. Installs them into build-windows/libraries, once:
# a second run finds them there and does nothing.
set -eu
script=$(realpath "$0")
cd "$(dirname "$0")/.."
prefix=$(pwd)/build-windows/libraries
toolchain=$(pwd)/cmake/windows-x64-mingw.cmake
pool=http://deb.debian.org/debian/pool/main
stamp="$prefix/.built"
# The source tarballs, kept apart from what is built from them; without a network, put them here.
downloads=$(pwd)/build-windows/sources

# name, source tarball and its SHA-256 as Debian's .dsc files give them (bookworm: imath 3.1.6-1,
# openexr 3.1.5-5, which carry no patches of Debian's own).
sources="imath i/imath/imath_3.1.6.orig.tar.gz ea5592230f5ab917bea3ceab266cf38eb4aa4a523078d46eac0f5a89c52304db
openexr o/openexr/openexr_3.1.5.orig.tar.gz 93925805c1fc4f8162b35f0ae109c4a75344e6decae5a240afdfce25f8a433ec"

# What was built, and by which version of this script: a change to either builds anew.
recipe="$(sha256sum "$script" | cut -d' ' -f1)"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ] && exit 0

work="$prefix/build"
rm -rf "$prefix"
mkdir -p "$work" "$downloads"

echo "$sources" | while read -r name path sum; do
    file=$(basename "$path")
    tarball="$downloads/$file"
    if ! echo "$sum  $tarball" | sha256sum -c --status - 2>/dev/null; then
        if ! failure=$(curl -fsS --retry 3 -o "$tarball" "$pool/$path" 2>&1); then
            # curl says why once for each try; the last says it.
            failure=${failure##*"
"}
            echo "build-windows-libraries.sh: cannot download $file ($name's source) from $pool/$path: $failure" >&2
            echo "Put that file into $downloads/ and build again." >&2
            exit 1
        fi
        if ! echo "$sum  $tarball" | sha256sum -c --status -; then
            echo "build-windows-libraries.sh: $file from $pool/$path is not the file Debian's .dsc names (SHA-256 $sum)" >&2
            exit 1
        fi
    fi
    mkdir -p "$work/$name"
    tar -xzf "$tarball" -C "$work/$name" --strip-components=1
    # The licence travels with the programs that link the library in.
    mkdir -p "$prefix/share/licenses/$name"
    cp "$work/$name/LICENSE.md" "$prefix/share/licenses/$name/"
done

# Each library: static, without its tests, tools, examples or Python binding.
build() {
    name=$1; shift
    cmake -S "$work/$name" -B "$work/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTESSARY_WINDOWS_LIBRARIES="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >/dev/null
    cmake --build "$work/$name-build" --target install >/dev/null
}
build imath -DPYTHON=OFF
build openexr -DOPENEXR_BUILD_TOOLS=OFF -DOPENEXR_INSTALL_TOOLS=OFF -DOPENEXR_INSTALL_EXAMPLES=OFF \
    -DOPENEXR_INSTALL_PKG_CONFIG=OFF

# nlohmann-json is headers only; its CMake files find them relative to themselves.
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

rm -rf "$work"
echo "$recipe" > "$stamp"
