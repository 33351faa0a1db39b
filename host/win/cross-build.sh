#!/usr/bin/env bash
# Cross-compiles the host's Windows glue, its portable core and the core's
# tests with mingw-w64 and, when Wine is installed, runs them under Wine.
# Does nothing (and succeeds) when the cross compiler is not installed.
#   host/win/cross-build.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${1:-$root/build-mingw}"

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  echo "mingw-w64 (posix threads) not installed: Windows glue not checked"
  exit 0
fi

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root/host/win/cross" -B "$build_dir" "${generator[@]}" "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" -j "${HALVORA_JOBS:-$(nproc)}"

if ! command -v wine >/dev/null 2>&1; then
  echo "Wine not installed: Windows glue compiled, not run"
  exit 0
fi

# A throw-away prefix, so nothing of a real Wine setup is touched; Wine's own
# chatter is silenced.
prefix="$(mktemp -d)"
trap 'WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HALVORA_THROWAWAY_PREFIX=1
wineboot --init >/dev/null 2>&1 || true
ctest --test-dir "$build_dir" --output-on-failure --timeout 300
