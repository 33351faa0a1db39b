#!/usr/bin/env bash
# Start-up benchmark: builds the program and its yardstick, a bare Qt Widgets
# window with the same start-up probe (benchmarks/startup_bare.cpp), then runs
# both offscreen N times each (default 15), one after the other in turns so
# that both meet the same load on a shared machine. Prints for each the median
# time from process start to the first painted frame, the processor time spent
# by then (which a busy machine disturbs far less than the wall clock) and the
# median resident memory one second later, while idle; then the program
# against the yardstick, each figure beside its target and whether it is met;
# last, the processor time and resident memory each had on entering main(),
# which is what the system's loader and the libraries' static initialisers
# cost.
# Targets: first frame within 1.5 times the bare window's and idle memory
# within 15 MB of it; the aim beyond them is 1.2 times and 12 MB.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${HALVORA_BUILD_DIR:-$root/build}"
program="$build_dir/host/Halvora"
bare="$build_dir/benchmarks/startup_bare"
runs="${N:-15}"

if [ "${HALVORA_SKIP_BUILD:-0}" != "1" ]; then
  if [ ! -f "$build_dir/build.ninja" ]; then
    echo "Configure the build first (scripts/build.sh)" >&2
    exit 1
  fi
  cmake --build "$build_dir" -j "${HALVORA_JOBS:-$(nproc)}" --target Halvora startup_bare > /dev/null
fi
for binary in "$program" "$bare"; do
  if [ ! -x "$binary" ]; then
    echo "Not built: $binary" >&2
    exit 1
  fi
done

export QT_QPA_PLATFORM=offscreen
export HALVORA_BENCH_STARTUP=1
export HALVORA_NO_ANIMATIONS=1
# A runtime folder of its own: the program's single-instance socket lives
# there, so a Halvora already running for this user (a person's, another
# benchmark's) cannot take each start over and leave it without a frame.
runtime_dir="$(mktemp -d)"; chmod 700 "$runtime_dir"
trap 'rm -rf "$runtime_dir"' EXIT
export XDG_RUNTIME_DIR="$runtime_dir"
# The benchmark never needs the back-end: nothing contacts it before sign-in.
export HALVORA_API_BASE_URL="${HALVORA_API_BASE_URL:-http://127.0.0.1:9/}"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

frame_target=1.5; frame_aim=1.2; memory_target=15; memory_aim=12

# One run: prints "<ms to first frame> <processor µs by then> <idle kB>
# <processor µs at main()> <kB at main()>".
measure() {
  local started output frame cpu rss main_cpu main_rss
  started=$(date +%s%3N)
  output="$("$1" 2>/dev/null)"
  frame=$(sed -n 's/^first-frame-epoch-ms //p' <<<"$output")
  cpu=$(sed -n 's/^first-frame-cpu-us //p' <<<"$output")
  rss=$(sed -n 's/^idle-rss-kb //p' <<<"$output")
  main_cpu=$(sed -n 's/^main-entry-cpu-us //p' <<<"$output")
  main_rss=$(sed -n 's/^main-entry-rss-kb //p' <<<"$output")
  if [ -z "$frame" ] || [ -z "$cpu" ] || [ -z "$rss" ] || [ -z "$main_cpu" ] || [ -z "$main_rss" ]; then
    echo "$1 did not report its first frame:" >&2
    echo "$output" >&2
    exit 1
  fi
  echo "$((frame - started)) $cpu $rss $main_cpu $main_rss"
}

# A warm-up run of each, not counted: the first start after a build reads
# the libraries from disk.
measure "$program" > /dev/null
measure "$bare" > /dev/null

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
program_ms=(); program_cpu=(); program_kb=(); bare_ms=(); bare_cpu=(); bare_kb=()
program_main_cpu=(); program_main_kb=(); bare_main_cpu=(); bare_main_kb=()
for _ in $(seq 1 "$runs"); do
  read -r ms cpu kb main_cpu main_kb < <(measure "$program")
  program_ms+=("$ms"); program_cpu+=("$cpu"); program_kb+=("$kb")
  program_main_cpu+=("$main_cpu"); program_main_kb+=("$main_kb")
  read -r ms cpu kb main_cpu main_kb < <(measure "$bare")
  bare_ms+=("$ms"); bare_cpu+=("$cpu"); bare_kb+=("$kb")
  bare_main_cpu+=("$main_cpu"); bare_main_kb+=("$main_kb")
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

p_ms=$(printf '%s\n' "${program_ms[@]}" | median)
b_ms=$(printf '%s\n' "${bare_ms[@]}" | median)
p_cpu=$(printf '%s\n' "${program_cpu[@]}" | median)
b_cpu=$(printf '%s\n' "${bare_cpu[@]}" | median)
p_kb=$(printf '%s\n' "${program_kb[@]}" | median)
b_kb=$(printf '%s\n' "${bare_kb[@]}" | median)
p_main_cpu=$(printf '%s\n' "${program_main_cpu[@]}" | median)
b_main_cpu=$(printf '%s\n' "${bare_main_cpu[@]}" | median)
p_main_kb=$(printf '%s\n' "${program_main_kb[@]}" | median)
b_main_kb=$(printf '%s\n' "${bare_main_kb[@]}" | median)

echo "runs: $runs of each, in turns; load average $load_before before, $load_after after"
printf '%-12s %18s %22s %22s\n' "" "first frame (ms)" "processor by then (ms)" "idle resident (MB)"
for row in "Halvora $p_ms $p_cpu $p_kb" "bare-window $b_ms $b_cpu $b_kb"; do
  read -r name ms cpu kb <<<"$row"
  awk -v n="${name/-/ }" -v ms="$ms" -v c="$cpu" -v k="$kb" \
    'BEGIN { printf "%-12s %18d %22.1f %22.1f\n", n, ms, c / 1000, k / 1024 }'
done
awk -v p="$p_ms" -v b="$b_ms" -v pc="$p_cpu" -v bc="$b_cpu" -v pk="$p_kb" -v bk="$b_kb" \
    -v ft="$frame_target" -v fa="$frame_aim" -v mt="$memory_target" -v ma="$memory_aim" '
function verdict(value, target, aim) {
  return value <= aim ? "met, and the aim too" : (value <= target ? "met" : "missed")
}
BEGIN {
  ratio = b > 0 ? p / b : 0
  cpu_ratio = bc > 0 ? pc / bc : 0
  extra = (pk - bk) / 1024
  printf "first frame: %.2f times the bare window (target at most %.2f, aim %.2f): %s\n", ratio, ft, fa, verdict(ratio, ft, fa)
  printf "processor by the first frame: %.2f times the bare window (%+.1f ms)\n", cpu_ratio, (pc - bc) / 1000
  printf "idle memory: %+.1f MB over the bare window (target at most %d MB, aim %d MB): %s\n", extra, mt, ma, verdict(extra, mt, ma)
}'
awk -v pc="$p_main_cpu" -v bc="$b_main_cpu" -v pk="$p_main_kb" -v bk="$b_main_kb" 'BEGIN {
  printf "at main() entry: Halvora %.1f ms processor and %.1f MB resident, the bare window %.1f ms and %.1f MB (%+.1f ms, %+.1f MB)\n",
    pc / 1000, pk / 1024, bc / 1000, bk / 1024, (pc - bc) / 1000, (pk - bk) / 1024
}'
