#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache): everything, or only the
# targets named in HALVORA_BUILD_TARGETS (space-separated). Arguments go to
# the CMake configure step (for example -DBUILD_TESTING=OFF); HALVORA_JOBS
# sets the number of parallel jobs (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${HALVORA_BUILD_DIR:-$root/build}"
# One compiler cache for every clone of the sources: paths below the checkout
# are hashed relative to it, so a fresh clone in another folder hits the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
mkdir -p "$build_dir"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$build_dir/configure.log" 2>&1 \
  || { cat "$build_dir/configure.log"; exit 1; }
targets=()
for target in ${HALVORA_BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$build_dir" -j "${HALVORA_JOBS:-$(nproc)}" "${targets[@]}"
