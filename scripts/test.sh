#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --tests
"$root/scripts/build.sh"
build_dir="${HALVORA_BUILD_DIR:-$root/build}"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"; chmod 700 "$XDG_RUNTIME_DIR"; export XDG_RUNTIME_DIR
fi
# Bounded fuzzing of the note text parsers (no crash, hang or sanitizer report).
if [ -x "$root/fuzz/run_fuzzers.sh" ]; then
  "$root/fuzz/run_fuzzers.sh"
fi
# The host's Windows glue and its core's tests, cross-compiled with mingw-w64
# and run under Wine; skipped where the cross compiler is not installed.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  "$root/host/win/cross-build.sh" "$build_dir-mingw"
fi
# The library, the stand-in back-end and the tests again with AddressSanitizer
# and UndefinedBehaviorSanitizer, in a build folder of their own; a sanitizer
# report fails the run.
# The gate runs every suite without widgets (app, audio, config, core, devserver,
# firebase, host, models, platform, routing, services, text, time, utils), the
# screens and dialogs, whose view models hold the coroutines, and the upload
# progress bar (a widget reaching its owner from the base destructor). The
# widget kit, theme and shell suites and the two hub conformance checks run only
# in the normal build until the whole suite has passed under the sanitizers
# several runs in a row (see the README); HALVORA_SANITIZE_SUITES='.' runs it all.
if [ -z "${HALVORA_SANITIZE_SUITES:-}" ]; then
  export HALVORA_SANITIZE_SUITES='(app|audio|config|core|devserver|firebase|host|models|platform|routing|services|text|time|utils)_|ui_views_|ui_dialogs_|ui_widgets_recording_upload_progress_bar'
fi
HALVORA_SANITIZE_BUILD_DIR="$build_dir-asan" "$root/scripts/sanitize.sh"
# The whole suite last, so its summary closes the run.
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure --timeout 300
