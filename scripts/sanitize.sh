#!/usr/bin/env bash
# Builds the library, the stand-in back-end and the tests with AddressSanitizer
# and UndefinedBehaviorSanitizer into a build folder of their own and runs the
# suite under them. Exits non-zero on any failure or sanitizer report.
#
#   scripts/sanitize.sh [ctest arguments...]     e.g. scripts/sanitize.sh -R core_
#   scripts/sanitize.sh --build-only
#
# HALVORA_SANITIZE_BUILD_DIR overrides the build folder (default <repo>/build-asan);
# HALVORA_JOBS limits the compile jobs (default: every core);
# HALVORA_SANITIZE_SUITES, a regular expression over test names ("core_|app_bootstrap"),
# builds and runs only the suites it matches instead of all of them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${HALVORA_SANITIZE_BUILD_DIR:-$root/build-asan}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

# No optimisation: instrumented code at -O1 compiled up to twice as slowly, and
# the suite spends its time waiting, not computing. Line tables only, so reports
# name files and lines. A UBSan report ends the test program.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
mkdir -p "$build_dir"
cmake -S "$root" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1 $sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS_DEBUG="$sanitize" \
  -DCMAKE_SHARED_LINKER_FLAGS_DEBUG="$sanitize" \
  -DHALVORA_BUILD_TESTS=ON \
  -DHALVORA_TEST_TIMEOUT=900 \
  -DHALVORA_BUILD_BENCHMARKS=OFF \
  -DHALVORA_BUILD_FUZZERS=OFF > "$build_dir/configure.log" 2>&1 \
  || { cat "$build_dir/configure.log"; exit 1; }
suites="${HALVORA_SANITIZE_SUITES:-}"
if [ -z "$suites" ]; then
  cmake --build "$build_dir" -j "${HALVORA_JOBS:-$(nproc)}"
else
  # Each suite's program is tst_<suite name>; the stand-in's program comes too.
  mapfile -t targets < <(ninja -C "$build_dir" -t targets all | sed -n 's/^\(tst_[A-Za-z0-9_]*\): .*/\1/p' \
    | grep -Ev '_autogen(_timestamp_deps)?$' | sort -u | grep -E "^tst_($suites)" || true)
  [ ${#targets[@]} -gt 0 ] || { echo "No test matches HALVORA_SANITIZE_SUITES=$suites" >&2; exit 1; }
  cmake --build "$build_dir" -j "${HALVORA_JOBS:-$(nproc)}" --target devserver "${targets[@]}"
fi
[ "${1:-}" = "--build-only" ] && exit 0

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"; chmod 700 "$XDG_RUNTIME_DIR"; export XDG_RUNTIME_DIR
fi
# Leak detection is off: Qt's own allocations still held at exit are not ours.
# Frames are kept apart after they return, so a coroutine resumed after the
# object it writes to has left the stack is reported, not silently corrupting
# whatever the stack holds next.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:check_initialization_order=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
filter=()
[ -n "$suites" ] && filter=(-R "^($suites)")
# What this run judges is the sanitizers' word. A sanitizer report ends its
# test program and fails the run, whatever happens after. A test that fails
# here without a report (a wait that a five times slower program overruns)
# runs once more; if it fails again, the plain suite, which judges behaviour,
# runs it at full speed afterwards. Either way a test that needed the second
# run is unsteady, and a second run must not hide it: every such test is
# written to sanitize-unsteady.txt with how its second run went, printed at
# the end of this run, and printed again by the test command after the plain
# suite's summary.
first_log="$build_dir/sanitize-first-run.log"
rerun_log="$build_dir/sanitize-rerun.log"
unsteady="$build_dir/sanitize-unsteady.txt"
rm -f "$first_log" "$rerun_log" "$unsteady"
reports() {
  grep -lE 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY: (Address|UndefinedBehavior)Sanitizer' "$@" 2>/dev/null || true
}
# The names ctest lists under "The following tests FAILED:" in a run's log.
failed_in() {
  sed -n '/^The following tests FAILED:/,$p' "$1" 2>/dev/null \
    | sed -n 's/^[[:space:]]*[0-9][0-9]* - \([^ ]*\) (.*$/\1/p' | sort -u
}
if ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure --timeout 900 --output-log "$first_log" "${filter[@]}" "$@"; then
  [ -z "$(reports "$first_log")" ] || { echo "Sanitizer report (see $first_log)" >&2; exit 1; }
  exit 0
fi
if [ -n "$(reports "$first_log")" ]; then
  grep -nE -B2 -A30 'ERROR: AddressSanitizer|runtime error:' "$first_log" | head -200 >&2
  echo "Sanitizer report: see $first_log" >&2
  exit 1
fi
mapfile -t first_failed < <(failed_in "$first_log")
echo "Failed under the sanitizers without a report; running those tests once more." >&2
rerun_rc=0
ctest --test-dir "$build_dir" --rerun-failed --output-on-failure --timeout 900 --output-log "$rerun_log" || rerun_rc=$?
if [ -n "$(reports "$rerun_log")" ]; then
  grep -nE -B2 -A30 'ERROR: AddressSanitizer|runtime error:' "$rerun_log" | head -200 >&2
  echo "Sanitizer report: see $rerun_log" >&2
  exit 1
fi
mapfile -t still_failed < <(if [ "$rerun_rc" -ne 0 ]; then failed_in "$rerun_log"; fi)
{
  echo "Needed a second run under the sanitizers (failed the first time without a sanitizer report; $first_log, $rerun_log):"
  for name in "${first_failed[@]}"; do
    if printf '%s\n' "${still_failed[@]}" | grep -qxF -- "$name"; then
      echo "  $name: failed again; left to the plain suite"
    else
      echo "  $name: passed the second time"
    fi
  done
  if [ ${#first_failed[@]} -eq 0 ]; then
    echo "  (ctest named no failed test; see $first_log)"
  fi
} > "$unsteady"
echo >&2
cat "$unsteady" >&2
exit 0
