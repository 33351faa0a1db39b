#!/usr/bin/env bash
# Start-up benchmark: runs the program offscreen N times (default 15) and
# prints the median time from process start to the first painted frame and the
# median resident memory one second later, while idle.
# Targets on 8 cores: under 300 ms and under 60 MB.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${HALVORA_BUILD_DIR:-$root/build}"
program="$build_dir/host/Halvora"
runs="${N:-15}"

if [ ! -x "$program" ]; then
  echo "Build the program first (scripts/build.sh): $program not found" >&2
  exit 1
fi

export QT_QPA_PLATFORM=offscreen
export HALVORA_BENCH_STARTUP=1
export HALVORA_NO_ANIMATIONS=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# The benchmark never needs the back-end: nothing contacts it before sign-in.
export HALVORA_API_BASE_URL="${HALVORA_API_BASE_URL:-http://127.0.0.1:9/}"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

frame_ms=()
rss_kb=()
for _ in $(seq 1 "$runs"); do
  started=$(date +%s%3N)
  output="$("$program" 2>/dev/null)"
  frame=$(sed -n 's/^first-frame-epoch-ms //p' <<<"$output")
  rss=$(sed -n 's/^idle-rss-kb //p' <<<"$output")
  if [ -z "$frame" ] || [ -z "$rss" ]; then
    echo "The program did not report its first frame:" >&2
    echo "$output" >&2
    exit 1
  fi
  frame_ms+=($((frame - started)))
  rss_kb+=("$rss")
done

first_frame=$(printf '%s\n' "${frame_ms[@]}" | median)
idle_mb=$(printf '%s\n' "${rss_kb[@]}" | median | awk '{ printf "%.1f", $1 / 1024 }')
echo "runs: $runs"
echo "first frame: median ${first_frame} ms (target < 300 ms)"
echo "idle resident memory: median ${idle_mb} MB (target < 60 MB)"
