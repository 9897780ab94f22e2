#!/bin/sh
# Measures tessary-convert against the machine's limit and against peers, on the same inputs:
#   (a) a whole conversion of a 1920 x 1080 frame with 32 object IDs
#   (b) dd writing the same number of bytes to the same folder (the write limit)
#   (c) tessary-convert --list against OpenImageIO's iinfo --stats on a 3840 x 2160 file
#   (d) ImageMagick writing a single-layer PSD of the same picture from an uncompressed TIFF
# and the size of a --compact file against ImageMagick's RLE-compressed PSD.
# Usage: bench/compare.sh [FOLDER] (default out/bench); RUNS=n sets the runs per command (7).
set -eu
cd "$(dirname "$0")/.."
folder=${1:-out/bench}
runs=${RUNS:-7}

command -v iinfo >/dev/null && command -v convert >/dev/null && command -v bc >/dev/null && [ -x /usr/bin/time ] || {
    if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
    $as_root apt-get install -y -q --no-install-recommends openimageio-tools imagemagick time bc >/dev/null
}
scripts/install-deps.sh
scripts/build.sh release >/dev/null
convert_bin=$(pwd)/build/cli/tessary-convert
mkdir -p "$folder"
cd "$folder"

build_dir=$(dirname "$convert_bin")/..
"$build_dir/tools/tessary-make-sample" hd.rla 1920 1080 31
"$build_dir/tools/tessary-make-sample" uhd.rla 3840 2160 31
"$convert_bin" -q --compact hd.rla -o hd-compact.psd
convert 'hd-compact.psd[0]' -compress none hd.tif
convert hd.tif -compress RLE hd-imagemagick-rle.psd

now() { date +%s%N; }
# seconds taken by one run of the command
seconds() { start=$(now); "$@" >/dev/null 2>&1; end=$(now); echo "($end - $start) / 1000000000" | bc -l; }
# peak resident memory in MiB of one run
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%.1f", $1 / 1024}'; }
stats() { sort -n | awk '{v[NR] = $1} END {printf "%.4f %.4f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

"$convert_bin" -q hd.rla -o hd.psd
bytes=$(stat -c %s hd.psd)
: >tessary.times; : >dd.times; : >list.times; : >iinfo.times; : >imagemagick.times
i=0
while [ $i -lt "$runs" ]; do
    seconds "$convert_bin" -q hd.rla -o hd.psd >>tessary.times
    seconds dd if=/dev/zero of=dd.out bs=1M count="$bytes" iflag=count_bytes >>dd.times
    seconds "$convert_bin" --list uhd.rla >>list.times
    seconds iinfo --stats uhd.rla >>iinfo.times
    seconds convert hd.tif -compress none hd-imagemagick.psd >>imagemagick.times
    i=$((i + 1))
done

set -- $(stats <tessary.times); t_min=$1 t_med=$2
set -- $(stats <dd.times); d_min=$1 d_med=$2
set -- $(stats <list.times); l_min=$1 l_med=$2
set -- $(stats <iinfo.times); o_min=$1 o_med=$2
set -- $(stats <imagemagick.times); m_min=$1 m_med=$2
layers=$("$convert_bin" --list hd.rla | head -n 1 | sed 's/.*pixels, \([0-9]*\) object IDs/\1/')
samples_tessary=$(( (layers + 1) * 1920 * 1080 * 4 ))
samples_imagemagick=$(( 1920 * 1080 * 4 ))
ratio() { echo "($1) / ($2)" | bc -l | awk '{printf "%.2f", $1}'; }

echo "$runs alternated runs each, in $(pwd)"
printf '%-46s %9s %9s %10s\n' "command" "min s" "median s" "peak MiB"
printf '%-46s %9s %9s %10s\n' "tessary-convert hd.rla ($layers IDs, $bytes bytes)" "$t_min" "$t_med" "$(peak "$convert_bin" -q hd.rla -o hd.psd)"
printf '%-46s %9s %9s %10s\n' "dd, the same number of bytes" "$d_min" "$d_med" "$(peak dd if=/dev/zero of=dd.out bs=1M count="$bytes" iflag=count_bytes)"
printf '%-46s %9s %9s %10s\n' "tessary-convert --list uhd.rla" "$l_min" "$l_med" "$(peak "$convert_bin" --list uhd.rla)"
printf '%-46s %9s %9s %10s\n' "iinfo --stats uhd.rla (OpenImageIO)" "$o_min" "$o_med" "$(peak iinfo --stats uhd.rla)"
printf '%-46s %9s %9s %10s\n' "convert hd.tif hd.psd (ImageMagick)" "$m_min" "$m_med" "$(peak convert hd.tif -compress none hd-imagemagick.psd)"
echo
echo "tessary / dd, time:                 min $(ratio "$t_min" "$d_min")   median $(ratio "$t_med" "$d_med")"
echo "OpenImageIO / tessary --list, time: min $(ratio "$o_min" "$l_min")   median $(ratio "$o_med" "$l_med")"
echo "tessary / ImageMagick, samples/s:   min $(ratio "$samples_tessary * $m_min" "$samples_imagemagick * $t_min")   median $(ratio "$samples_tessary * $m_med" "$samples_imagemagick * $t_med")"
echo "compact / ImageMagick RLE, size:    $(ratio "$(stat -c %s hd-compact.psd)" "$(stat -c %s hd-imagemagick-rle.psd)") ($(stat -c %s hd-compact.psd) / $(stat -c %s hd-imagemagick-rle.psd) bytes)"
rm -f dd.out
