#!/usr/bin/env bash
# Start-up benchmark: builds the program and its yardstick, a bare Qt Widgets
# window with the same start-up probe (benchmarks/startup_bare.cpp), then runs
# both offscreen N times each (default 15), one after the other in turns so
# that both meet the same load on a shared machine. Prints for each the median
# time from process start to the first painted frame and the median resident
# memory one second later, while idle, and the program against the yardstick.
# Targets: first frame within 1.2 times the bare window's, idle memory within
# 12 MB of it.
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
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"; chmod 700 "$XDG_RUNTIME_DIR"; export XDG_RUNTIME_DIR
fi
# The benchmark never needs the back-end: nothing contacts it before sign-in.
export HALVORA_API_BASE_URL="${HALVORA_API_BASE_URL:-http://127.0.0.1:9/}"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run: prints "<ms to first frame> <idle kB>".
measure() {
  local started output frame rss
  started=$(date +%s%3N)
  output="$("$1" 2>/dev/null)"
  frame=$(sed -n 's/^first-frame-epoch-ms //p' <<<"$output")
  rss=$(sed -n 's/^idle-rss-kb //p' <<<"$output")
  if [ -z "$frame" ] || [ -z "$rss" ]; then
    echo "$1 did not report its first frame:" >&2
    echo "$output" >&2
    exit 1
  fi
  echo "$((frame - started)) $rss"
}

# A warm-up run of each, not counted: the first start after a build reads
# the libraries from disk.
measure "$program" > /dev/null
measure "$bare" > /dev/null

program_ms=(); program_kb=(); bare_ms=(); bare_kb=()
for _ in $(seq 1 "$runs"); do
  read -r ms kb < <(measure "$program"); program_ms+=("$ms"); program_kb+=("$kb")
  read -r ms kb < <(measure "$bare"); bare_ms+=("$ms"); bare_kb+=("$kb")
done

p_ms=$(printf '%s\n' "${program_ms[@]}" | median)
b_ms=$(printf '%s\n' "${bare_ms[@]}" | median)
p_kb=$(printf '%s\n' "${program_kb[@]}" | median)
b_kb=$(printf '%s\n' "${bare_kb[@]}" | median)

echo "runs: $runs of each, in turns"
printf '%-12s %18s %24s\n' "" "first frame (ms)" "idle resident (MB)"
printf '%-12s %18s %24s\n' "Halvora" "$p_ms" "$(awk -v k="$p_kb" 'BEGIN { printf "%.1f", k / 1024 }')"
printf '%-12s %18s %24s\n' "bare window" "$b_ms" "$(awk -v k="$b_kb" 'BEGIN { printf "%.1f", k / 1024 }')"
awk -v p="$p_ms" -v b="$b_ms" -v pk="$p_kb" -v bk="$b_kb" 'BEGIN {
  ratio = b > 0 ? p / b : 0
  extra = (pk - bk) / 1024
  printf "first frame: %.2f times the bare window (target at most 1.20)\n", ratio
  printf "idle memory: %+.1f MB over the bare window (target at most 12 MB)\n", extra
}'
