#!/usr/bin/env bash
# Builds the program and the stand-in back-end (only those: the tests are
# built by scripts/test.sh), starts the back-end on a free loopback port with
# its demo data, and runs Halvora against it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
HALVORA_BUILD_TARGETS="Halvora devserver" "$root/scripts/build.sh"
build_dir="${HALVORA_BUILD_DIR:-$root/build}"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"; chmod 700 "$XDG_RUNTIME_DIR"; export XDG_RUNTIME_DIR
fi

log="$(mktemp)"
"$build_dir/devserver/devserver" --port 0 > "$log" 2>&1 &
devserver_pid=$!
trap 'kill $devserver_pid 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  if grep -q '^listening on ' "$log"; then break; fi
  sleep 0.1
done
api_url="$(sed -n 's/^listening on //p' "$log" | head -n 1)"
if [ -z "$api_url" ]; then
  echo "The devserver did not start:"; cat "$log"; exit 1
fi
echo "devserver: $api_url"

HALVORA_API_BASE_URL="$api_url" "$build_dir/host/Halvora" "$@"
