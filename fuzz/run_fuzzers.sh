#!/usr/bin/env bash
# Builds the note-text and JSON reader fuzzers with clang in their own build directory and
# runs each one for a bounded time. Exits non-zero when a fuzzer finds a
# crash, a hang, a memory blow-up or a sanitizer report.
#
#   fuzz/run_fuzzers.sh [seconds-per-fuzzer]   (default 30, at most 60)
#
# FUZZ_BUILD_DIR overrides the build directory (default <repo>/build-fuzz).
set -uo pipefail

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
    echo "usage: $0 [seconds-per-fuzzer]" >&2
    exit 2
fi
(( seconds > 60 )) && seconds=60

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
fuzzers=(fuzz_parse_note_text fuzz_markdown_to_delta fuzz_json_reader)

have_toolchain() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local runtime
    runtime="$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)"
    [[ -f "$runtime" ]] || ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer*.a >/dev/null 2>&1
}

if ! have_toolchain; then
    echo "Installing clang and its sanitizer runtimes" >&2
    sudo_cmd=()
    (( EUID != 0 )) && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y clang libclang-rt-14-dev || exit 2
fi

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHALVORA_BUILD_FUZZERS=ON \
    -DHALVORA_BUILD_TESTS=OFF \
    -DHALVORA_BUILD_BENCHMARKS=OFF >/dev/null || exit 2
cmake --build "$build" --target "${fuzzers[@]}" || exit 2

status=0
for fuzzer in "${fuzzers[@]}"; do
    name="${fuzzer#fuzz_}"
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    echo "== $fuzzer for ${seconds}s" >&2
    # New inputs go to the build's corpus; the seeds in the repository are only read.
    "$build/fuzz/$fuzzer" \
        -max_total_time="$seconds" \
        -max_len=4096 \
        -timeout=10 \
        -rss_limit_mb=2048 \
        -print_final_stats=1 \
        -artifact_prefix="$artifacts/" \
        "$corpus" "$root/fuzz/corpus/$name"
    rc=$?
    if (( rc != 0 )); then
        echo "!! $fuzzer failed (exit $rc); reproducer in $artifacts" >&2
        status=1
    fi
done
exit $status
