#!/bin/sh
# Measures tessary-convert against the machine's limit and against peers, on the same inputs:
#   (a) a whole conversion of a 1920 x 1080 frame with 32 object IDs
#   (b) dd writing the same number of bytes to the same folder (the write limit)
#   (c) tessary-convert --list against OpenImageIO's iinfo --stats on a 3840 x 2160 file
#   (d) ImageMagick writing a single-layer PSD of the same picture from an uncompressed TIFF
#   (e) tessary-convert --compact on 3840 x 2160 renders of 38 and of 256 object IDs, side by
#       side: sample discs, and thin objects (stripes as tall as the picture) whose every box
#       spans all rows; a compact save costs the layers' boxes, so 256 IDs should take < 2 x 38
# and the size of a --compact file against ImageMagick's RLE-compressed PSD.
# With BASELINE=REV (a commit, e.g. the main a change starts from) it also builds REV in a
# worktree and runs, alternated, side by side: the decoding and layer-building benchmarks of both
# (goal: at most 1.05 and, for building layers of files without coverage and behind colour, at
# most 1.02) and whole conversions of hd.rla (goal: at most 1.10).
# Usage: bench/compare.sh [FOLDER] (default out/bench); RUNS=n sets the runs per command (7);
# TESSARY_BUILD=DIR measures the programs already built in DIR instead of building build/;
# DECODE_RUNS=n the alternated runs of the decoding benchmarks (11).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
folder=${1:-out/bench}
runs=${RUNS:-7}

command -v iinfo >/dev/null && command -v convert >/dev/null && command -v bc >/dev/null && [ -x /usr/bin/time ] || {
    if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
    $as_root apt-get install -y -q --no-install-recommends openimageio-tools imagemagick time bc >/dev/null
}
scripts/install-deps.sh
if [ -n "${TESSARY_BUILD:-}" ]; then
    build_dir=$(cd "$TESSARY_BUILD" && pwd)
else
    scripts/build.sh release >/dev/null
    build_dir=$root/build
fi
convert_bin=$build_dir/cli/tessary-convert
mkdir -p "$folder"
cd "$folder"

"$build_dir/tools/tessary-make-sample" hd.rla 1920 1080 31
"$build_dir/tools/tessary-make-sample" uhd.rla 3840 2160 31
# (e): the sample tool's objects are IDs 1 to N beside the backdrop's 0
"$build_dir/tools/tessary-make-sample" uhd-38ids.rla 3840 2160 37
"$build_dir/tools/tessary-make-sample" uhd-256ids.rla 3840 2160 255
/usr/bin/python3 "$root/bench/thin_objects.py" thin-38ids.rla 3840 2160 38
/usr/bin/python3 "$root/bench/thin_objects.py" thin-256ids.rla 3840 2160 256
"$convert_bin" -q --compact hd.rla -o hd-compact.psd
# The merged image carries the matte as transparency; the TIFF is the flat picture, on white.
convert 'hd-compact.psd[0]' -background white -alpha remove -alpha off -compress none hd.tif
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
for input in uhd-38ids uhd-256ids thin-38ids thin-256ids; do : >"compact-$input.times"; done
i=0
while [ $i -lt "$runs" ]; do
    seconds "$convert_bin" -q hd.rla -o hd.psd >>tessary.times
    seconds dd if=/dev/zero of=dd.out bs=1M count="$bytes" iflag=count_bytes >>dd.times
    seconds "$convert_bin" --list uhd.rla >>list.times
    seconds iinfo --stats uhd.rla >>iinfo.times
    seconds convert hd.tif -compress none hd-imagemagick.psd >>imagemagick.times
    for input in uhd-38ids uhd-256ids thin-38ids thin-256ids; do
        seconds "$convert_bin" -q --compact "$input.rla" -o "$input-compact.psd" >>"compact-$input.times"
    done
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
set -- $(stats <compact-uhd-38ids.times); disc38_min=$1 disc38_med=$2
set -- $(stats <compact-uhd-256ids.times); disc256_min=$1 disc256_med=$2
set -- $(stats <compact-thin-38ids.times); thin38_min=$1 thin38_med=$2
set -- $(stats <compact-thin-256ids.times); thin256_min=$1 thin256_med=$2
compact_row() {  # INPUT MIN MEDIAN
    printf '%-46s %9s %9s %10s\n' "tessary-convert --compact $1.rla" "$2" "$3" \
        "$(peak "$convert_bin" -q --compact "$1.rla" -o "$1-compact.psd")"
}
compact_row uhd-38ids "$disc38_min" "$disc38_med"
compact_row uhd-256ids "$disc256_min" "$disc256_med"
compact_row thin-38ids "$thin38_min" "$thin38_med"
compact_row thin-256ids "$thin256_min" "$thin256_med"
echo
echo "tessary / dd, time:                 min $(ratio "$t_min" "$d_min")   median $(ratio "$t_med" "$d_med")"
echo "OpenImageIO / tessary --list, time: min $(ratio "$o_min" "$l_min")   median $(ratio "$o_med" "$l_med")"
echo "tessary / ImageMagick, samples/s:   min $(ratio "$samples_tessary * $m_min" "$samples_imagemagick * $t_min")   median $(ratio "$samples_tessary * $m_med" "$samples_imagemagick * $t_med")"
echo "compact 256 / 38 IDs, discs, time:  min $(ratio "$disc256_min" "$disc38_min")   median $(ratio "$disc256_med" "$disc38_med")"
echo "compact 256 / 38 IDs, thin, time:   min $(ratio "$thin256_min" "$thin38_min")   median $(ratio "$thin256_med" "$thin38_med")"
echo "compact / ImageMagick RLE, size:    $(ratio "$(stat -c %s hd-compact.psd)" "$(stat -c %s hd-imagemagick-rle.psd)") ($(stat -c %s hd-compact.psd) / $(stat -c %s hd-imagemagick-rle.psd) bytes)"
rm -f dd.out

[ -n "${BASELINE:-}" ] || exit 0
# Decoding, this build against BASELINE's: the minimum of alternated runs of each benchmark.
baseline_tree=$root/out/baseline-tree
baseline_rev=$(git -C "$root" rev-parse --short "$BASELINE")
if [ "$(git -C "$baseline_tree" rev-parse --short HEAD 2>/dev/null)" != "$baseline_rev" ]; then
    git -C "$root" worktree remove --force "$baseline_tree" 2>/dev/null || rm -rf "$baseline_tree"
    git -C "$root" worktree add --detach "$baseline_tree" "$BASELINE" >/dev/null 2>&1
fi
cmake -S "$baseline_tree" -B "$baseline_tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$baseline_tree/build" --target tessary_bench tessary-convert >/dev/null
[ -n "${TESSARY_BUILD:-}" ] || cmake --build "$build_dir" --target tessary_bench >/dev/null
decode_runs=${DECODE_RUNS:-11}
filter='^BM_(DecodeImage(Undeclared)?|BuildLayer)/'
: >decode-now.csv; : >decode-base.csv
i=0
while [ $i -lt "$decode_runs" ]; do
    "$baseline_tree/build/bench/tessary_bench" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null | grep '^"BM_' >>decode-base.csv
    "$build_dir/bench/tessary_bench" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null | grep '^"BM_' >>decode-now.csv
    i=$((i + 1))
done
echo
echo "decoding and layer building, minimum CPU time of $decode_runs alternated runs, ms: $baseline_rev against this build"
echo "(goal: at most 1.05 for decoding, 1.02 for building layers)"
# name,iterations,real_time,cpu_time,time_unit,...: the smallest cpu_time per benchmark
minima() { awk -F, '{gsub(/"/, "", $1); t = $4 / ($5 == "ns" ? 1e6 : $5 == "us" ? 1e3 : 1); if (!($1 in m) || t < m[$1]) m[$1] = t} END {for (n in m) printf "%s %.3f\n", n, m[n]}' "$1" | sort; }
minima decode-base.csv >decode-base.min
minima decode-now.csv >decode-now.min
join decode-base.min decode-now.min | while read -r name base now; do
    r=$(ratio "$now" "$base")
    case $name in BM_BuildLayer*) goal=1.02 ;; *) goal=1.05 ;; esac
    verdict=$(echo "$r <= $goal" | bc -l | sed 's/1/PASS/; s/0/MISS/')
    printf '%-44s %9s %9s %6s %s\n' "$name" "$base" "$now" "$r" "$verdict"
done

# Whole conversions: straight colour and the merged image against the baseline's conversion.
: >convert-base.times; : >convert-now.times
i=0
while [ $i -lt "$runs" ]; do
    seconds "$baseline_tree/build/cli/tessary-convert" -q hd.rla -o hd-base.psd >>convert-base.times
    seconds "$convert_bin" -q hd.rla -o hd.psd >>convert-now.times
    i=$((i + 1))
done
set -- $(stats <convert-base.times); b_min=$1 b_med=$2
set -- $(stats <convert-now.times); n_min=$1 n_med=$2
r=$(ratio "$n_min" "$b_min")
echo
echo "tessary-convert hd.rla, $runs alternated runs, s: $baseline_rev min $b_min median $b_med, this build min $n_min median $n_med"
echo "ratio of minima $r (goal: at most 1.10): $(echo "$r <= 1.10" | bc -l | sed 's/1/PASS/; s/0/MISS/')"
