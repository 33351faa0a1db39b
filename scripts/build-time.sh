#!/usr/bin/env bash
# Times a build of a clean clone, the way CI or a new machine meets it: wall
# time, summed CPU time (user + system of the compilers, linkers and code
# generators), the ten slowest steps and the size of the build folder.
#
#   scripts/build-time.sh [--rev REV] [--jobs N] [--cache cold|fill|warm] [--keep DIR]
#
#   --rev    the commit to build (default HEAD; committed sources only)
#   --jobs   parallel jobs (default HALVORA_JOBS, else the number of cores)
#   --cache  cold: no compiler cache (the default; the cost of a first build)
#            fill: compile everything and store it in the cache (a cold build
#                  that leaves the cache warm for the next clone)
#            warm: use the cache (what a second clone costs)
#   --keep   clone into DIR and keep it (default: a temporary folder, removed)
#
# The build runs like scripts/build.sh (configure, then build everything) but
# calls CMake itself, so older commits are timed the same way.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rev=HEAD jobs="${HALVORA_JOBS:-$(nproc)}" cache=cold keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --cache) cache="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    *) sed -n '2,18p' "$0" >&2; exit 2 ;;
  esac
done
case "$cache" in
  cold) export CCACHE_DISABLE=1 ;;
  fill) export CCACHE_RECACHE=1 ;;
  warm) ;;
  *) echo "--cache takes cold, fill or warm" >&2; exit 2 ;;
esac

if [ -n "$keep" ]; then
  clone="$keep"
  rm -rf "$clone"
else
  clone="$(mktemp -d)/halvora"
  trap 'rm -rf "$(dirname "$clone")"' EXIT
fi
commit="$(git -C "$root" rev-parse "$rev")"
git clone --quiet --no-checkout "$root" "$clone"
git -C "$clone" checkout --quiet "$commit"

build="$clone/build"
mkdir -p "$build"
# Older commits set none of this themselves.
export CCACHE_BASEDIR="$clone" CCACHE_NOHASHDIR=true
# This build's own cache statistics, apart from other builds sharing the cache.
export CCACHE_STATSLOG="$build/ccache-stats.log"

start=$(date +%s.%N)
/usr/bin/time -f '%U %S' -o "$build/time-configure.txt" \
  cmake -S "$clone" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
/usr/bin/time -f '%U %S' -o "$build/time-build.txt" \
  cmake --build "$build" -j "$jobs" > "$build/build.log" 2>&1 \
  || { tail -n 40 "$build/build.log"; exit 1; }
end=$(date +%s.%N)

read -r configure_user configure_sys < "$build/time-configure.txt"
read -r build_user build_sys < "$build/time-build.txt"
lib="$(find "$build" -name 'libapp.so' -print -quit)"
echo "commit:        $(git -C "$clone" log -1 --format='%h %s')"
echo "jobs:          $jobs, compiler cache: $cache"
awk -v wall="$(echo "$end - $start" | bc)" \
    -v user="$(echo "$configure_user + $build_user" | bc)" \
    -v sys="$(echo "$configure_sys + $build_sys" | bc)" 'BEGIN {
  printf "wall time:     %.1f min\n", wall / 60
  printf "CPU time:      %.1f min (user %.1f, system %.1f)\n", (user + sys) / 60, user / 60, sys / 60 }'
# One Ninja step can write several outputs: count and time each step once.
awk -F'\t' '!/^#/ && !seen[$1 FS $2 FS $5]++' "$build/.ninja_log" > "$build/steps.txt"
echo "steps:         $(wc -l < "$build/steps.txt")"
echo "build folder:  $(du -sh "$build" | cut -f1)"
if [ -n "$lib" ]; then echo "libapp.so:     $(du -h "$lib" | cut -f1)"; fi
if [ "$cache" = warm ] && [ -f "$CCACHE_STATSLOG" ]; then
  echo "compiler cache of this build:"
  ccache --show-log-stats | sed -n '/Hits\|Misses\|Direct\|Preprocessed/p' | sed 's/^/  /'
fi
echo "slowest steps (wall seconds of each step):"
awk -F'\t' '{ printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$build/steps.txt" | sort -rn | head -n 10
