#!/bin/sh
# Measures tessary-convert against the machine's limit and against peers, on the same inputs, and
# prints each goal as a ratio with PASS or MISS:
#   - a whole conversion of a 1920 x 1080 and of a 3840 x 2160 frame with 32 object IDs into a new
#     file, against dd writing the same number of bytes to a new file in the same folder (goal: at
#     most 1.25); and the HD conversion over an existing PSD, whose safe replacement costs more
#     (ext4 writes a file renamed over another out at once)
#   - --list on the 4K frame against OpenImageIO's iinfo --stats (goal: at least 40 times
#     faster) and its peak memory (goal: under 35 MiB)
#   - peak memory of a 4K conversion with 256 object IDs against one with 8 (goal: at most 1.2)
#   - -j 0 on 64 frames of 1920 x 1080 against GNU parallel starting one converter per frame on
#     the same cores (goal: at most 1.0)
#   - --compact on 4K renders of 38 and 256 IDs, sample discs and thin stripes as tall as the
#     picture (goal: 256 IDs at most 2 x 38), and its size against ImageMagick's RLE PSD
#   - --compact --depth 16 on a 4K render of 64 IDs against --compact at 8 bits (goal: at most 2)
#   - print-size renders: --compact on 12000 x 8000 with 24 IDs against --list on the same file
#     (goal: at most 10) and its peak memory a pixel (goal: at most 3 bytes), and the peak memory
#     of --compact on 16000 x 16000 with 64 IDs (goal: below 1.5 GB); BIG_RUNS (3) pairs
# A command and its yardstick run in pairs, alternated, RUNS (7) times, under the same conditions:
# each writes a new file, and before each timed command the previous run's output is removed and
# everything written so far is written back (sync), so that neither pays for the other's pages.
# Each goal's ratio is the median of the pairs' ratios; the ratio of the minima stands beside it.
# With --against REV (a commit, e.g. the main a change starts from) it also builds REV in a
# worktree and runs, alternated, side by side: the decoding and layer-building benchmarks
# (goals: at most 1.05 and 1.02), whole conversions of the HD frame in pairs (goals: time at most
# 1.05, peak memory at most 1.2), and says whether both write the same bytes.
# Usage: bench/compare.sh [--against REV] [FOLDER] (default out/bench); RUNS=n sets the runs per
# command; BATCH_RUNS=n the runs of the batch comparison (3); DECODE_RUNS=n the alternated runs of
# the benchmarks (11); TESSARY_BUILD=DIR measures the programs already built in DIR.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
against=${BASELINE:-}
if [ "${1:-}" = "--against" ]; then
    against=$2
    shift 2
fi
folder=${1:-out/bench}
runs=${RUNS:-7}
batch_runs=${BATCH_RUNS:-3}
big_runs=${BIG_RUNS:-3}

command -v iinfo >/dev/null && command -v convert >/dev/null && command -v bc >/dev/null && command -v parallel >/dev/null &&
    [ -x /usr/bin/time ] || {
    if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
    $as_root apt-get install -y -q --no-install-recommends openimageio-tools imagemagick time bc parallel >/dev/null
}
scripts/install-deps.sh test
if [ -n "${TESSARY_BUILD:-}" ]; then
    build_dir=$(cd "$TESSARY_BUILD" && pwd)
else
    scripts/build.sh release >/dev/null
    build_dir=$root/build
fi
convert_bin=$build_dir/cli/tessary-convert
mkdir -p "$folder"
cd "$folder"

make_sample() { "$build_dir/tools/tessary-make-sample" "$@" >/dev/null; }
make_sample hd.rla 1920 1080 31
make_sample uhd.rla 3840 2160 31
# the sample tool's objects are IDs 1 to N beside the backdrop's 0
make_sample uhd-8ids.rla 3840 2160 7
make_sample uhd-38ids.rla 3840 2160 37
make_sample uhd-256ids.rla 3840 2160 255
make_sample uhd-64ids.rla 3840 2160 63
make_sample hd-8ids.rla 1920 1080 7
make_sample big-24ids.rla 12000 8000 23
make_sample huge-64ids.rla 16000 16000 63
/usr/bin/python3 "$root/bench/thin_objects.py" thin-38ids.rla 3840 2160 38
/usr/bin/python3 "$root/bench/thin_objects.py" thin-256ids.rla 3840 2160 256
rm -rf frames && mkdir frames
i=1
while [ $i -le 64 ]; do cp hd-8ids.rla "frames/frame$i.rla"; i=$((i + 1)); done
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
# The conditions of every timed command: what the last run wrote removed, the rest on disk.
settle() { rm -rf "$@"; sync; }
# Keeps one pair's times and its ratio: NAME YARDSTICK TIME YARDSTICK_TIME
pair() { echo "$3" >>"$1.times"; echo "$4" >>"$2.times"; echo "$3 / $4" | bc -l >>"$1-per-$2.ratios"; }
# The median of a pair's ratios
paired() { set -- $(stats <"$1-per-$2.ratios"); printf '%.2f' "$2"; }
ratio() { echo "($1) / ($2)" | bc -l | awk '{printf "%.2f", $1}'; }
# PASS when the ratio RATIO satisfies OP GOAL (<= or >=)
verdict() { echo "$1 $2 $3" | bc -l | sed 's/1/PASS/; s/0/MISS/'; }
dd_bytes() { dd if=/dev/zero of=dd.out bs=1M count="$1" iflag=count_bytes; }

"$convert_bin" -q hd.rla -o hd.psd
"$convert_bin" -q uhd.rla -o uhd.psd
hd_bytes=$(stat -c %s hd.psd)
uhd_bytes=$(stat -c %s uhd.psd)
timed="tessary-hd replace-hd dd-hd tessary-uhd dd-uhd list iinfo imagemagick compact-uhd-38ids compact-uhd-256ids compact-thin-38ids compact-thin-256ids compact8-64ids compact16-64ids compact-big list-big"
for name in $timed; do : >"$name.times"; done
rm -f ./*.ratios
# Each group of commands runs its rounds on its own, so that what a pair meets is only what
# the pairs before it left, not the larger writes of another group.
# COUNT rounds of a command
rounds() { n=$1; shift; i=0; while [ $i -lt "$n" ]; do "$@"; i=$((i + 1)); done; }
big_round() {
    settle big-24ids.psd; own=$(seconds "$convert_bin" -q --compact big-24ids.rla -o big-24ids.psd)
    settle; yard=$(seconds "$convert_bin" --list big-24ids.rla)
    pair compact-big list-big "$own" "$yard"
}
# Each into a new file, as dd's, the two in turns; then once more over the PSD just written.
hd_round() {
    settle hd.psd dd.out; own=$(seconds "$convert_bin" -q hd.rla -o hd.psd)
    settle hd.psd dd.out; yard=$(seconds dd_bytes "$hd_bytes")
    pair tessary-hd dd-hd "$own" "$yard"
}
replace_round() { settle; seconds "$convert_bin" -q hd.rla -o hd.psd >>replace-hd.times; }
uhd_round() {
    settle uhd.psd dd.out; own=$(seconds "$convert_bin" -q uhd.rla -o uhd.psd)
    settle uhd.psd dd.out; yard=$(seconds dd_bytes "$uhd_bytes")
    pair tessary-uhd dd-uhd "$own" "$yard"
}
list_round() {
    settle; own=$(seconds "$convert_bin" --list uhd.rla)
    settle; yard=$(seconds iinfo --stats uhd.rla)
    pair list iinfo "$own" "$yard"
}
peers_round() { settle hd-imagemagick.psd; seconds convert hd.tif -compress none hd-imagemagick.psd >>imagemagick.times; }
compact_round() {
    for input in uhd-38ids uhd-256ids thin-38ids thin-256ids; do
        settle "$input-compact.psd"
        seconds "$convert_bin" -q --compact "$input.rla" -o "$input-compact.psd" >>"compact-$input.times"
    done
    settle uhd-64ids-compact.psd; eight=$(seconds "$convert_bin" -q --compact uhd-64ids.rla -o uhd-64ids-compact.psd)
    settle uhd-64ids-compact16.psd
    sixteen=$(seconds "$convert_bin" -q --compact --depth 16 uhd-64ids.rla -o uhd-64ids-compact16.psd)
    pair compact16-64ids compact8-64ids "$sixteen" "$eight"
}
rounds "$runs" hd_round
"$convert_bin" -q hd.rla -o hd.psd
rounds "$runs" replace_round
rounds "$runs" uhd_round
rounds "$runs" list_round
rounds "$runs" peers_round
rounds "$runs" compact_round
rounds "$big_runs" big_round
big_peak=$(peak "$convert_bin" -q --compact big-24ids.rla -o big-24ids.psd)
huge_peak=$(peak "$convert_bin" -q --compact huge-64ids.rla -o huge-64ids.psb)
rm -f big-24ids.psd huge-64ids.psb
rm -f dd.out uhd.psd
for name in $timed; do
    set -- $(stats <"$name.times")
    eval "min_$(echo "$name" | tr - _)=$1 med_$(echo "$name" | tr - _)=$2"
done

echo "$runs alternated runs each, in $(pwd)"
row() { printf '%-50s %9s %9s %10s\n' "$@"; }
row "command" "min s" "median s" "peak MiB"
row "tessary-convert hd.rla (32 IDs, $hd_bytes bytes)" "$min_tessary_hd" "$med_tessary_hd" "$(peak "$convert_bin" -q hd.rla -o hd.psd)"
row "dd, the same number of bytes" "$min_dd_hd" "$med_dd_hd" ""
row "tessary-convert hd.rla over the existing hd.psd" "$min_replace_hd" "$med_replace_hd" ""
row "tessary-convert uhd.rla (32 IDs, $uhd_bytes bytes)" "$min_tessary_uhd" "$med_tessary_uhd" ""
row "dd, the same number of bytes" "$min_dd_uhd" "$med_dd_uhd" ""
list_peak=$(peak "$convert_bin" --list uhd.rla)
row "tessary-convert --list uhd.rla" "$min_list" "$med_list" "$list_peak"
row "iinfo --stats uhd.rla (OpenImageIO)" "$min_iinfo" "$med_iinfo" "$(peak iinfo --stats uhd.rla)"
row "convert hd.tif hd.psd (ImageMagick)" "$min_imagemagick" "$med_imagemagick" "$(peak convert hd.tif -compress none hd-imagemagick.psd)"
for input in uhd-38ids uhd-256ids thin-38ids thin-256ids; do
    eval "least=\$min_compact_$(echo "$input" | tr - _) middle=\$med_compact_$(echo "$input" | tr - _)"
    row "tessary-convert --compact $input.rla" "$least" "$middle" "$(peak "$convert_bin" -q --compact "$input.rla" -o "$input-compact.psd")"
done
row "tessary-convert --compact big-24ids.rla (12000 x 8000)" "$min_compact_big" "$med_compact_big" "$big_peak"
row "tessary-convert --list big-24ids.rla" "$min_list_big" "$med_list_big" ""
row "tessary-convert --compact huge-64ids.rla (16000 x 16000)" "" "" "$huge_peak"
row "tessary-convert --compact uhd-64ids.rla" "$min_compact8_64ids" "$med_compact8_64ids" ""
row "tessary-convert --compact --depth 16 uhd-64ids.rla" "$min_compact16_64ids" "$med_compact16_64ids" ""
peak_8=$(peak "$convert_bin" -q uhd-8ids.rla -o uhd-8ids.psd)
peak_256=$(peak "$convert_bin" -q uhd-256ids.rla -o uhd-256ids.psd)
row "tessary-convert uhd-8ids.rla" "" "" "$peak_8"
row "tessary-convert uhd-256ids.rla (written compact)" "" "" "$peak_256"
rm -f uhd-8ids.psd uhd-256ids.psd

# -j 0 against one converter per frame, both on every core.
: >batch-tessary.times; : >batch-parallel.times; rm -f batch-*.ratios
i=0
while [ $i -lt "$batch_runs" ]; do
    settle batch && mkdir batch
    own=$(seconds "$convert_bin" -q -j 0 -d batch frames/*.rla)
    settle batch && mkdir batch
    yard=$(seconds parallel --will-cite "$convert_bin" -q -j 1 -d batch {} ::: frames/*.rla)
    pair batch-tessary batch-parallel "$own" "$yard"
    i=$((i + 1))
done
rm -rf batch
set -- $(stats <batch-tessary.times); bt_min=$1 bt_med=$2
set -- $(stats <batch-parallel.times); bp_min=$1 bp_med=$2
row "tessary-convert -j 0, 64 frames of 1920 x 1080 ($batch_runs runs)" "$bt_min" "$bt_med" ""
row "GNU parallel, one converter per frame" "$bp_min" "$bp_med" ""

samples_tessary=$(( 33 * 1920 * 1080 * 4 ))
samples_imagemagick=$(( 1920 * 1080 * 4 ))
goal() {  # TEXT RATIO OP GOAL [RATIO OF MINIMA]
    printf '%-52s %7s %7s   goal %s %-5s %s\n' "$1" "$2" "${5:-}" "$3" "$4" "$(verdict "$2" "$3" "$4")"
}
echo
echo "goals: median of the pairs' ratios (each command against its yardstick), ratio of minima"
goal "tessary / dd, 1920 x 1080" "$(paired tessary-hd dd-hd)" "<=" 1.25 "$(ratio "$min_tessary_hd" "$min_dd_hd")"
goal "tessary / dd, 3840 x 2160" "$(paired tessary-uhd dd-uhd)" "<=" 1.25 "$(ratio "$min_tessary_uhd" "$min_dd_uhd")"
iinfo_per_list=$(set -- $(awk '{print 1 / $1}' list-per-iinfo.ratios | stats); printf '%.2f' "$2")
goal "iinfo --stats / tessary --list, 3840 x 2160" "$iinfo_per_list" ">=" 40 "$(ratio "$min_iinfo" "$min_list")"
goal "tessary --list peak MiB / 35 MiB" "$(ratio "$list_peak" 35)" "<" 1
goal "peak memory, 256 IDs / 8 IDs, 3840 x 2160" "$(ratio "$peak_256" "$peak_8")" "<=" 1.2
goal "tessary -j 0 / GNU parallel, 64 frames" "$(paired batch-tessary batch-parallel)" "<=" 1.0 "$(ratio "$bt_min" "$bp_min")"
goal "compact 256 / 38 IDs, discs" "$(ratio "$min_compact_uhd_256ids" "$min_compact_uhd_38ids")" "<=" 2
goal "compact 256 / 38 IDs, thin stripes" "$(ratio "$min_compact_thin_256ids" "$min_compact_thin_38ids")" "<=" 2
goal "compact 16 / 8 bits, 64 IDs, 3840 x 2160" "$(paired compact16-64ids compact8-64ids)" "<=" 2 "$(ratio "$min_compact16_64ids" "$min_compact8_64ids")"
goal "compact / --list, 12000 x 8000, 24 IDs" "$(paired compact-big list-big)" "<=" 10 "$(ratio "$min_compact_big" "$min_list_big")"
goal "compact peak bytes a pixel, 12000 x 8000" "$(ratio "$big_peak * 1048576" "12000 * 8000")" "<=" 3
goal "compact peak GB, 16000 x 16000, 64 IDs" "$(ratio "$huge_peak * 1048576" 1000000000)" "<" 1.5
echo "tessary / ImageMagick, samples/s:                     $(ratio "$samples_tessary * $min_imagemagick" "$samples_imagemagick * $min_tessary_hd")"
echo "compact / ImageMagick RLE, size:                      $(ratio "$(stat -c %s hd-compact.psd)" "$(stat -c %s hd-imagemagick-rle.psd)") ($(stat -c %s hd-compact.psd) / $(stat -c %s hd-imagemagick-rle.psd) bytes)"

[ -n "$against" ] || exit 0
# This build against REV's, built in a worktree: benchmarks and whole conversions, alternated.
baseline_tree=$root/out/baseline-tree
baseline_rev=$(git -C "$root" rev-parse --short "$against")
if [ "$(git -C "$baseline_tree" rev-parse --short HEAD 2>/dev/null)" != "$baseline_rev" ]; then
    git -C "$root" worktree remove --force "$baseline_tree" 2>/dev/null || rm -rf "$baseline_tree"
    git -C "$root" worktree add --detach "$baseline_tree" "$against" >/dev/null 2>&1
fi
cmake -S "$baseline_tree" -B "$baseline_tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$baseline_tree/build" --target tessary_bench tessary-convert >/dev/null
[ -n "${TESSARY_BUILD:-}" ] || cmake --build "$build_dir" --target tessary_bench >/dev/null
base_convert=$baseline_tree/build/cli/tessary-convert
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
# name,iterations,real_time,cpu_time,time_unit,...: the smallest cpu_time per benchmark
minima() { awk -F, '{gsub(/"/, "", $1); t = $4 / ($5 == "ns" ? 1e6 : $5 == "us" ? 1e3 : 1); if (!($1 in m) || t < m[$1]) m[$1] = t} END {for (n in m) printf "%s %.3f\n", n, m[n]}' "$1" | sort; }
minima decode-base.csv >decode-base.min
minima decode-now.csv >decode-now.min
join decode-base.min decode-now.min | while read -r name base now; do
    r=$(ratio "$now" "$base")
    case $name in BM_BuildLayer*) g=1.02 ;; *) g=1.05 ;; esac
    printf '%-52s %9s %9s %6s   goal <= %-5s %s\n' "$name" "$base" "$now" "$r" "$g" "$(verdict "$r" "<=" "$g")"
done

: >convert-base.times; : >convert-now.times; : >list-base.times; : >list-now.times
i=0
rm -f ./*-now-per-*.ratios
while [ $i -lt "$runs" ]; do
    settle hd-base.psd hd.psd; yard=$(seconds "$base_convert" -q hd.rla -o hd-base.psd)
    settle hd-base.psd hd.psd; own=$(seconds "$convert_bin" -q hd.rla -o hd.psd)
    pair convert-now convert-base "$own" "$yard"
    "$base_convert" -q hd.rla -o hd-base.psd  # for comparing the bytes
    settle; yard=$(seconds "$base_convert" --list uhd.rla)
    settle; own=$(seconds "$convert_bin" --list uhd.rla)
    pair list-now list-base "$own" "$yard"
    i=$((i + 1))
done
echo
echo "$baseline_rev against this build, $runs alternated pairs: minimum and median s, peak MiB; median of the pairs' ratios"
for what in convert list; do
    set -- $(stats <"$what-base.times"); b_min=$1 b_med=$2
    set -- $(stats <"$what-now.times"); n_min=$1 n_med=$2
    if [ "$what" = convert ]; then
        label="tessary-convert hd.rla"; g=1.05
        b_peak=$(peak "$base_convert" -q hd.rla -o hd-base.psd); n_peak=$(peak "$convert_bin" -q hd.rla -o hd.psd)
    else
        label="tessary-convert --list uhd.rla"; g=""
        b_peak=$(peak "$base_convert" --list uhd.rla); n_peak=$(peak "$convert_bin" --list uhd.rla)
    fi
    r=$(paired "$what-now" "$what-base")
    printf '%-32s %s %s %s MiB | now %s %s %s MiB | ratio %s' "$label" "$b_min" "$b_med" "$b_peak" "$n_min" "$n_med" "$n_peak" "$r"
    if [ -n "$g" ]; then printf '   goal <= %s %s\n' "$g" "$(verdict "$r" "<=" "$g")"; else echo; fi
    if [ "$what" = convert ]; then
        r=$(ratio "$n_peak" "$b_peak")
        printf '%-32s peak memory ratio %s   goal <= 1.2 %s\n' "$label" "$r" "$(verdict "$r" "<=" 1.2)"
    fi
done
if cmp -s hd-base.psd hd.psd; then echo "hd.rla: both write the same bytes"; else echo "hd.rla: the PSDs differ"; fi
rm -f hd-base.psd
