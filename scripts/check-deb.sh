#!/bin/sh
# Installs the Debian packages into a fresh minimal Debian 12 (debootstrap --variant=minbase under
# out/), as a render farm node and then a desktop would: the converter's package alone, which
# must bring no window system, then the window's; uses them, removes them, and prints one table
# of what was checked; exit status 1 when any check failed. Needs root, debootstrap and the
# network (MIRROR, by default the first Debian mirror apt is configured with).
# scripts/check-deb.sh [CONVERTER.deb WINDOW.deb]; without them it builds dist/'s with build.sh deb.
set -eu
cd "$(dirname "$0")/.."
here=$(pwd)
root=$here/out/check-deb-root
configured_mirror() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        sed -n 's/^deb  *\(\[[^]]*\]  *\)*\(http[^ ]*\).*/\2/p; s/^URIs: *\(http[^ ]*\).*/\1/p' | grep -v security | head -n 1
}
mirror=${MIRROR:-$(configured_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}
log=$here/out/check-deb.log

if [ "$(id -u)" -ne 0 ]; then echo "scripts/check-deb.sh: needs root for debootstrap and chroot" >&2; exit 2; fi
if [ $# -ge 2 ]; then
    converter_deb=$(realpath "$1")
    window_deb=$(realpath "$2")
else
    scripts/build.sh deb >/dev/null
    version=$(sed -n 's/^project(Tessary VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    converter_deb=$here/dist/tessary-convert_${version}_$(dpkg --print-architecture).deb
    window_deb=$here/dist/tessary_${version}_$(dpkg --print-architecture).deb
fi
mkdir -p out
: >"$log"

# Everything mounted under the root is let go before the root itself is removed, deepest first.
clean_up() {
    grep -o " $root/[^ ]*" /proc/mounts | sort -r | while read -r mount; do umount "$mount"; done
    if grep -q " $root/" /proc/mounts; then
        echo "scripts/check-deb.sh: $root is still mounted on; left in place" >&2
    else
        rm -rf "$root"
    fi
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
clean_up

echo "Making a minimal Debian 12 in $root (log: $log)" >&2
debootstrap --variant=minbase bookworm "$root" "$mirror" >>"$log" 2>&1
mount -t proc proc "$root/proc"

inside() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive /bin/sh -c "$1"
}

table=""
failed=0
row() {
    table="$table$(printf '%-6s  %-46s %s' "$1" "$2" "$3")
"
}
# A check passes when its command, run inside the root, succeeds; its last line of output is
# shown beside it.
check() {
    if detail=$(inside "$2" 2>&1); then result=PASS; else result=FAIL; failed=1; fi
    echo "== $1" >>"$log"
    echo "$detail" >>"$log"
    row "$result" "$1" "$(echo "$detail" | tail -n 1 | cut -c 1-90)"
}

# Images of minimal systems often tell dpkg to leave out manual pages; this one must keep them.
excludes=$(grep -ls '^path-exclude.*/usr/share/man' "$root"/etc/dpkg/dpkg.cfg.d/* || true)
if [ -n "$excludes" ]; then
    sed -i '/^path-exclude.*\/usr\/share\/man/d' $excludes
    row INFO "dpkg excludes of /usr/share/man" "removed from $(echo $excludes | sed "s|$root||g")"
else
    row INFO "dpkg excludes of /usr/share/man" "none in /etc/dpkg/dpkg.cfg.d"
fi

# man-db for man -w; the MIME and desktop databases, whose triggers the package's files set off.
check "man-db, shared-mime-info, desktop-file-utils" \
    "apt-get install -y -q --no-install-recommends man-db shared-mime-info desktop-file-utils >/dev/null && echo installed"
cp "$converter_deb" "$window_deb" "$root/tmp/"
build/tools/tessary-make-sample "$root/tmp/sample.rla" >/dev/null
converter=$(basename "$converter_deb")
window=$(basename "$window_deb")
# What a window system brings, by package name.
window_system='^(libqt|qt6-|libgtk|libgl1|libegl|libgbm|mesa-|libwayland|libx11-6|libxcb1)'

# A farm node: the converter alone.
check "apt install ./$converter" "cd /tmp && apt install -y -q ./$converter >apt.log 2>&1 && grep 'newly installed' apt.log"
check "no Qt, GTK, Mesa or Wayland package with it" \
    "! dpkg-query -W -f='\${Package}\n' | grep -E '$window_system' && echo \$(dpkg-query -W | wc -l) packages, none of them"
check "tessary-convert --version" "tessary-convert --version"
check "man -w tessary-convert" "man -w tessary-convert"
check "bash completion in place" "ls /usr/share/bash-completion/completions/tessary-convert"
check "the listing schema in place" "ls /usr/share/tessary-convert/listing.schema.json"
check "a batch converts, and a re-run skips" "cd /tmp && mkdir -p frames && cp sample.rla frames/a.rla && cp sample.rla frames/b.rla &&
    tessary-convert -n -d psd frames/a.rla frames/b.rla | tail -n 1 && tessary-convert -n -d psd frames/a.rla frames/b.rla | tail -n 1 |
    grep -x '0 converted, 2 skipped, 0 failed' && [ \"\$(head -c 4 psd/a.psd)\" = 8BPS ]"
check "a listing says what a conversion writes" "cd /tmp && tessary-convert --list --format=json sample.rla | grep -o '\"format\": \"psd\"'"

# A desktop: the window on top.
check "apt install ./$window" "cd /tmp && apt install -y -q ./$window >apt.log 2>&1 && grep 'newly installed' apt.log"
check "tessary --version (its libraries load)" "tessary --version"
check "tessary without a display says so" "tessary; [ \$? -eq 1 ]"
check "tessary -regserver" "tessary -regserver && echo exit status 0"
check "man -w tessary" "man -w tessary"
check "MIME database: *.rla is image/x-rla" "grep ':image/x-rla:\*\.rla$' /usr/share/mime/globs2"
check "desktop database: image/x-rla opens Tessary" "grep '^image/x-rla=.*tessary\.desktop' /usr/share/applications/mimeinfo.cache"

# Taken away again: the window alone, what it brought, then the converter.
window_files=$(inside "dpkg-query -L tessary" | while read -r path; do [ -d "$root$path" ] || echo "$path"; done)
converter_files=$(inside "dpkg-query -L tessary-convert" | while read -r path; do [ -d "$root$path" ] || echo "$path"; done)
check "apt remove tessary leaves the converter" "apt-get remove --purge -y -q tessary >/dev/null && tessary-convert --version"
check "apt autoremove takes what it brought" \
    "apt-get autoremove --purge -y -q >/dev/null && ! dpkg-query -W -f='\${Package}\n' | grep -E '$window_system' && echo none left"
check "MIME database forgets image/x-rla" "! grep -q 'image/x-rla' /usr/share/mime/globs2 && ! test -e /usr/share/mime/image/x-rla.xml && echo gone"
check "apt remove tessary-convert" "apt-get remove --purge -y -q tessary-convert >/dev/null && ! dpkg-query -W tessary-convert 2>/dev/null && echo dpkg knows no tessary-convert"
left=""
for path in $window_files $converter_files; do [ -e "$root$path" ] && left="$left $path"; done
if [ -z "$left" ]; then
    row PASS "no file of either package left behind" "$(echo "$window_files $converter_files" | wc -w) files gone"
else
    row FAIL "no file of either package left behind" "left:$left"
    failed=1
fi

printf '\n%-6s  %-46s %s\n' RESULT CHECK DETAIL
printf '%s' "$table"
exit $failed
