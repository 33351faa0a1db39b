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
# The library, the stand-in back-end and the whole suite again with
# AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of their
# own; a sanitizer report fails the run. Every suite runs there: a screen
# closed while its request runs, a service resumed after its teardown, a
# widget reaching its owner from a base destructor show up only in the suite
# that happens to close them, so a hand-picked list misses the next one.
# HALVORA_SANITIZE_SUITES (a regular expression over suite names) narrows it
# by hand.
HALVORA_SANITIZE_BUILD_DIR="$build_dir-asan" "$root/scripts/sanitize.sh"
# The suites that read a clock (ctest label `clock`) again at a few fixed
# moments that used to fail or sit on an edge, with the machine's clock and the
# tests' moment both there (scripts/at-moments.sh prints each moment and its
# result). Its result joins the command's.
moments_rc=0
moments_log="$build_dir/at-moments.log"
HALVORA_BUILD_DIR="$build_dir" "$root/scripts/at-moments.sh" -L '^clock$' \
  2026-12-21T08:00:00-03:00 2028-02-29T11:00:00-03:00 2026-12-31T23:50:00-03:00 2>&1 | tee "$moments_log" \
  || moments_rc=$?
# The whole suite last, so its summary closes the run; only the list of the
# tests that needed a second run under the sanitizers (written by
# sanitize.sh) follows it, so an unsteady test is seen even when everything
# passed. The plain suite's result is the command's result, then the moments'.
plain_rc=0
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure --timeout 300 || plain_rc=$?
unsteady="$build_dir-asan/sanitize-unsteady.txt"
if [ -s "$unsteady" ]; then
  echo
  cat "$unsteady"
fi
# A moment that failed is told again here, with its failed checks.
if [ "$moments_rc" -ne 0 ]; then
  echo
  sed -n '/^Moments:/,$p' "$moments_log"
fi
if [ "$plain_rc" -ne 0 ]; then
  # The failed checks themselves, last, where a cut log still shows them.
  echo
  echo "Failed checks:"
  grep -h -E '^(FAIL!|   Loc:)' "$build_dir"/Testing/Temporary/LastTest*.log 2>/dev/null | cut -c1-300 | head -n 40
  exit "$plain_rc"
fi
exit "$moments_rc"
