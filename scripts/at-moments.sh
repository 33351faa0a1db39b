#!/usr/bin/env bash
# Runs tests at chosen moments: the machine's clock faked by libfaketime
# (every timer, socket and wait still on real monotonic time) and the tests'
# own moment (tests/support/starting_moment.h, HALVORA_TEST_MOMENT) set to the
# same instant, so a run meets the world of that moment. Prints each moment,
# its result and how long it took; exits non-zero when any moment failed.
#
# Usage: at-moments.sh [-L label | -R regex | --all] [moment ...]
#   -L label   the suites of a ctest label (default: clock, the suites that read a clock)
#   -R regex   the suites ctest picks by name
#   --all      every suite
#   moment     ISO-8601 with its zone (2026-12-21T08:00:00-03:00, 2028-02-29T14:00:00Z);
#              none: a week's corners, a year's turn, a summer-time change in Madrid,
#              a 29 February and a Monday morning
# HALVORA_BUILD_DIR (default build/), HALVORA_MOMENT_JOBS (default nproc).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${HALVORA_BUILD_DIR:-$root/build}"
jobs="${HALVORA_MOMENT_JOBS:-$(nproc)}"

select=(-L '^clock$')
case "${1:-}" in
  -L) select=(-L "$2"); shift 2 ;;
  -R) select=(-R "$2"); shift 2 ;;
  --all) select=(); shift ;;
esac
moments=("$@")
if [ ${#moments[@]} -eq 0 ]; then
  moments=(
    2026-12-21T08:00:00-03:00   # Monday morning, Montevideo
    2026-12-16T15:45:00-03:00   # Wednesday during Ana Sosa's session
    2026-12-19T23:55:00-03:00   # Saturday night
    2026-12-20T12:00:00-03:00   # Sunday
    2026-12-21T00:05:00-03:00   # just after Monday began
    2026-12-31T23:50:00-03:00   # the turn of the year
    2027-03-28T01:30:00Z        # Madrid changes to summer time
    2028-02-29T14:00:00Z        # the last day of a leap February
  )
fi

libfaketime=""
for candidate in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 /usr/lib/*/faketime/libfaketime.so.1 \
                 /usr/lib/faketime/libfaketime.so.1; do
  if [ -f "$candidate" ]; then libfaketime="$candidate"; break; fi
done
if [ -z "$libfaketime" ]; then
  echo "at-moments: libfaketime is missing (scripts/install-deps.sh --tests installs it)" >&2
  exit 2
fi

failed=0
summary=()
for moment in "${moments[@]}"; do
  epoch="$(date -u -d "$moment" '+%s')" || { echo "at-moments: not a moment: $moment" >&2; exit 2; }
  utc="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')"
  echo "== at $moment ($utc UTC)"
  started=$(date +%s)
  rc=0
  # The moment in seconds since the epoch: libfaketime reads a date in each
  # process's own zone, and the suites run in Montevideo, Madrid and Kolkata.
  LD_PRELOAD="$libfaketime" FAKETIME="@$epoch" FAKETIME_FMT=%s FAKETIME_DONT_FAKE_MONOTONIC=1 \
    HALVORA_TEST_MOMENT="$(date -u -d "@$epoch" '+%Y-%m-%dT%H:%M:%SZ')" \
    ctest --test-dir "$build_dir" "${select[@]}" -j "$jobs" --output-on-failure --timeout 300 || rc=$?
  took=$(( $(date +%s) - started ))
  if [ "$rc" -eq 0 ]; then result=passed; else result="FAILED (ctest $rc)"; failed=1; fi
  summary+=("$moment ($utc UTC): $result in ${took}s")
  # A failing suite's own lines are buried in its log: its failed checks
  # are kept for the summary, where a reader of a cut log still finds them.
  if [ "$rc" -ne 0 ]; then
    while IFS= read -r line; do
      summary+=("    $line")
    done < <(grep -h -E '^(FAIL!|   Loc:)' "$build_dir"/Testing/Temporary/LastTest*.log 2>/dev/null | cut -c1-300 | head -n 20)
  fi
done
echo
echo "Moments:"
printf '  %s\n' "${summary[@]}"
exit "$failed"
