#!/usr/bin/env bash
# Writes host/startup-functions.txt: the code sections of the functions of
# the program that run from its start until it idles at the sign-in screen,
# which the Linux link places side by side (cmake/HalvoraStartupOrder.cmake).
# Runs the built program under callgrind, offscreen, twice: once with the
# start-up probe of benchmarks/startup.sh, which tells the phases apart
# (before main(), until the first frame, the second after it), and once
# without it for a few seconds more of idling. The sections are listed in
# the order of the phase their function first runs in, by name within a
# phase, followed by the rarely run parts split off them. Run it after
# changes to what start-up runs; a stale list costs only memory and time,
# never correctness (a section not found is skipped, and a function missing
# from the list is linked where it always was).
# Needs valgrind and binutils; the program must be built (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${HALVORA_BUILD_DIR:-$root/build}"
program="$build_dir/host/Halvora"
out="$root/host/startup-functions.txt"
if [ ! -x "$program" ]; then
  echo "Not built: $program" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/idle-runtime"
export QT_QPA_PLATFORM=offscreen HALVORA_NO_ANIMATIONS=1 HALVORA_API_BASE_URL="http://127.0.0.1:9/"

# The probe prints the first frame and quits a second after it.
HALVORA_BENCH_STARTUP=1 XDG_RUNTIME_DIR="$work/runtime" \
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/calls" \
    --dump-before=main --dump-before=_ZN12StartupProbe9frameDoneEv "$program" > /dev/null 2> "$work/log" \
  || { cat "$work/log" >&2; exit 1; }
# Idling longer (under callgrind a second of the program takes tens). A
# desktop has a session bus, which the runs above may lack: where
# dbus-run-session is at hand a second idler starts on a bus of its own, so
# the keyring and appearance paths a person's start takes are listed too.
XDG_RUNTIME_DIR="$work/idle-runtime" \
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/idle.out" "$program" > /dev/null 2>&1 &
idlers=($!)
if command -v dbus-run-session > /dev/null; then
  mkdir -m 700 "$work/bus-runtime"
  XDG_RUNTIME_DIR="$work/bus-runtime" dbus-run-session -- \
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/idle.out.bus" "$program" > /dev/null 2>&1 &
  idlers+=($!)
fi
sleep "${HALVORA_IDLE_SECONDS:-40}"
for idler in "${idlers[@]}"; do
  # dbus-run-session passes nothing on: end the program under it.
  pkill -TERM -P "$idler" 2> /dev/null || true
  kill -TERM "$idler" 2> /dev/null || true
done
for idler in "${idlers[@]}"; do
  wait "$idler" || true
done

# The code sections the program is linked from.
find "$build_dir/src/CMakeFiles/app.dir" "$build_dir/host" -name '*.o' -print0 \
  | xargs -0 readelf -SW 2> /dev/null | awk '$2 ~ /^\.text\./ { print $2 }' | sort -u > "$work/sections"

python3 - "$work" "$(basename "$program")" "$out" <<'EOF'
import glob, re, sys
work, program, out = sys.argv[1:4]
existing = set(open(work + '/sections').read().split())

def sections_of(name):
    """The sections that hold a function's code, of those the objects have."""
    if name == 'main' or name.startswith('_GLOBAL__sub_I_'):
        candidates = ['.text.startup.' + name]
    elif name.endswith('.cold'):
        candidates = ['.text.unlikely.' + name[:-len('.cold')]]
    else:
        # The complete constructor or destructor (C1, D1) is an alias of the
        # base one (C2, D2), whose section holds the code; a function GCC
        # finds cold as a whole is in .text.unlikely.
        names = [name, re.sub(r'^(_ZN.*?[0-9A-Za-z_])([CD])1([EI])', r'\g<1>\g<2>2\g<3>', name, count=1)]
        candidates = [prefix + n for n in names for prefix in ('.text.', '.text.unlikely.', '.text.startup.')]
    for section in candidates:
        if section in existing:
            return [section]
    return []

def functions_run(part):
    objects, names, current, found = {}, {}, '', set()
    for line in open(part, errors='replace'):
        m = re.match(r'^(c?ob)=\((\d+)\)(?: (.*))?$', line)
        if m:
            if m.group(3):
                objects[m.group(2)] = m.group(3)
            if m.group(1) == 'ob':
                current = objects.get(m.group(2), '')
            continue
        m = re.match(r'^(c?fn)=\((\d+)\)(?: (.*))?$', line)
        if m:
            if m.group(3):
                names[m.group(2)] = m.group(3)
            if m.group(1) == 'fn' and current.endswith('/' + program):
                found.add(names[m.group(2)])
    # "'2" marks a recursive call.
    return {re.sub(r"'\d+$", '', n) for n in found}

# Parts: calls.1 before main(), calls.2 until the first frame, calls until
# the probe quits, idle the longer idling.
parts = sorted(glob.glob(work + '/calls.*'), key=lambda p: int(p.rsplit('.', 1)[1]))
parts += [work + '/calls'] + sorted(glob.glob(work + '/idle.out*'), key=lambda p: p.endswith('.bus'))
seen, ordered = set(), []
for part in parts:
    for name in sorted(functions_run(part)):
        for section in sections_of(name):
            if section not in seen:
                seen.add(section)
                ordered.append(section)
# Then the rarely run parts GCC split off those functions (error paths):
# side by side too, the few that do run touch little.
for section in list(ordered):
    cold = section.replace('.text.', '.text.unlikely.', 1)
    if section.startswith('.text._') and cold in existing and cold not in seen:
        seen.add(cold)
        ordered.append(cold)
with open(out, 'w') as f:
    f.write('\n'.join(ordered) + '\n')
print(f'{len(ordered)} code sections written to {out}')
EOF
