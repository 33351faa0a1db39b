#!/usr/bin/env bash
# Builds everything and runs every test. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --tests
# Coroutines return only locals or temporaries (QCoro 0.8 empties what co_return names).
python3 "$root/scripts/check-co-return.py"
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
# The gate runs the suites that guard the faults it has found: the overlay host
# read during its own destruction, a service, an HTTP client or a transport
# resumed after its teardown, a widget reaching its owner from the base
# destructor, screen tests racing their server, the stand-in's patient list
# copying every session per row, a crash test's child slow to start, and the
# upload rig's probe resumed after the rig had left the stack. The
# whole suite does not fit CI's time under the sanitizers (its instrumented
# build alone is some 127 CPU-minutes, measured; see the README);
# HALVORA_SANITIZE_SUITES='.' runs it by hand.
if [ -z "${HALVORA_SANITIZE_SUITES:-}" ]; then
  export HALVORA_SANITIZE_SUITES='core_overlay_host|core_dialog_service|core_http_client|platform_network_transport|app_bootstrap|ui_widgets_recording_upload_progress_bar|ui_views_session_in_review_in_review_view|ui_views_session_role_chooser_role_chooser_view|ui_views_session_professional_apply_professional_apply_view|services_patients_pacientes_api_service|services_recording_session_audio_store|services_recording_tramo_upload_queue_service'
fi
HALVORA_SANITIZE_BUILD_DIR="$build_dir-asan" "$root/scripts/sanitize.sh"
# Qt's test-mode folders (~/.qttest) of an earlier run hold nothing a run
# needs, and a recording a test left unsent there would be recovered, and
# sent, by the next run's recording tests.
rm -rf "${HOME:?}/.qttest"
# The whole suite last, so its summary closes the run.
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure --timeout 300
