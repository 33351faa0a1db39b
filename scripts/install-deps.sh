#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Idempotent and non-interactive: does nothing when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ pkg-config
  # The faster linker; the build falls back to the default one without it.
  lld
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-multimedia-dev qt6-svg-dev qt6-httpserver-dev
  qt6-translations-l10n libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev libsimdjson-dev libmd4c-dev libmd4c-html0-dev libsodium-dev
  libbenchmark-dev tzdata libpulse-dev
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(clang libclang-rt-14-dev)
  # The recording tests' private sound server (a sine source as the
  # microphone) and the source checks run before the build.
  packages+=(pulseaudio pulseaudio-utils python3)
  # The suites that read a clock run again at chosen moments under
  # libfaketime (scripts/at-moments.sh).
  packages+=(faketime)
  # The host's Windows glue, cross-compiled and run under Wine (about 40 s to
  # install, under a minute to build and run).
  packages+=(g++-mingw-w64-x86-64-posix wine wine64)
  # The hub conformance test runs the official SignalR client on Node.js. A
  # Node.js from another source (which brings its own npm) is used as it is.
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
