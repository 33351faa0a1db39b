#!/usr/bin/env bash
# Runs one conformance script with the official SignalR JavaScript client.
# Usage: run_conformance.sh <work-dir> <script.mjs> <devserver> [args...]
# The client comes from the npm registry, pinned with its integrity hashes by
# package-lock.json, installed once into <work-dir> (never into the sources) and
# without install scripts. Exit 77 (skipped) only when Node.js is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"; script="$2"; shift 2

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "SKIPPED: Node.js and npm are not installed (scripts/install-deps.sh --tests installs them)"
  exit 77
fi

mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules/@microsoft/signalr" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
cp "$here/$script" "$work/"
cd "$work"
exec node "$work/$script" "$@"
