#!/bin/sh
# Installs the Debian package into a fresh minimal Debian 12 (debootstrap --variant=minbase under
# out/), uses it, removes it, and prints one table of what was checked; exit status 1 when any
# check failed. Needs root, debootstrap and the network (MIRROR, http://deb.debian.org/debian by
# default). scripts/check-deb.sh [PACKAGE.deb]; without one it builds dist/'s with build.sh deb.
set -eu
cd "$(dirname "$0")/.."
here=$(pwd)
root=$here/out/check-deb-root
mirror=${MIRROR:-http://deb.debian.org/debian}
log=$here/out/check-deb.log

if [ "$(id -u)" -ne 0 ]; then echo "scripts/check-deb.sh: needs root for debootstrap and chroot" >&2; exit 2; fi
if [ $# -ge 1 ]; then
    deb=$(realpath "$1")
else
    scripts/build.sh deb >/dev/null
    version=$(sed -n 's/^project(Tessary VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    deb=$here/dist/tessary_${version}_$(dpkg --print-architecture).deb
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
cp "$deb" "$root/tmp/"
build/tools/tessary-make-sample "$root/tmp/sample.rla" >/dev/null

check "apt install ./$(basename "$deb")" "cd /tmp && apt install -y -q ./$(basename "$deb") >apt.log 2>&1 && grep 'newly installed' apt.log"
check "tessary-convert --version" "tessary-convert --version"
check "tessary -regserver (its libraries load)" "tessary -regserver && echo exit status 0"
check "man -w tessary-convert" "man -w tessary-convert"
check "man -w tessary" "man -w tessary"
check "bash completion in place" "ls /usr/share/bash-completion/completions/tessary-convert"
check "MIME database: *.rla is image/x-rla" "grep ':image/x-rla:\*\.rla$' /usr/share/mime/globs2"
check "desktop database: image/x-rla opens Tessary" "grep '^image/x-rla=.*tessary\.desktop' /usr/share/applications/mimeinfo.cache"
check "a sample converts" "cd /tmp && tessary-convert -q sample.rla && [ \"\$(head -c 4 sample.psd)\" = 8BPS ] && tessary-convert --list sample.rla | head -n 1"

files=$(inside "dpkg-query -L tessary" | while read -r path; do [ -d "$root$path" ] || echo "$path"; done)
check "apt remove --purge tessary" "apt-get remove --purge -y -q tessary >/dev/null && ! dpkg-query -W tessary 2>/dev/null && echo dpkg knows no tessary"
left=""
for path in $files; do [ -e "$root$path" ] && left="$left $path"; done
if [ -z "$left" ]; then
    row PASS "no file of the package left behind" "$(echo "$files" | wc -l) files gone"
else
    row FAIL "no file of the package left behind" "left:$left"
    failed=1
fi
check "MIME database forgets image/x-rla" "! grep -q 'image/x-rla' /usr/share/mime/globs2 && ! test -e /usr/share/mime/image/x-rla.xml && echo gone"

printf '\n%-6s  %-46s %s\n' RESULT CHECK DETAIL
printf '%s' "$table"
exit $failed
