#!/usr/bin/env bash
# A private PulseAudio for the tests that record, in its own runtime folder,
# never the machine's own sound server: a 440 Hz sine plays into a null sink,
# and a source remapped from that sink's monitor is the default microphone
# (Qt lists no monitor sources, and module-sine-source hands out its audio in
# two-second blocks, unlike a microphone). Tests reach it through
# PULSE_SERVER=unix:DIR/native.
#   private_sound_server.sh start DIR   starts it and waits until it answers
#   private_sound_server.sh stop DIR    stops it and removes DIR
set -euo pipefail
action="${1:?start or stop}"
dir="${2:?runtime folder}"

stop() {
  if [ -f "$dir/pid" ]; then
    pid="$(cat "$dir/pid")"
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf "$dir"
}

case "$action" in
start)
  if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "pulseaudio is not installed: run scripts/install-deps.sh --tests" >&2
    exit 1
  fi
  stop
  mkdir -p "$dir"
  chmod 700 "$dir"
  cat > "$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=tests_out
load-module module-sine sink=tests_out frequency=440
load-module module-remap-source master=tests_out.monitor source_name=tests_mic
set-default-sink tests_out
set-default-source tests_mic
PA
  # Its own session: ctest must not wait for it, and its output goes to a file.
  XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir" PULSE_STATE_PATH="$dir" HOME="$dir" \
    setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
      --log-target=stderr -F "$dir/default.pa" > "$dir/log" 2>&1 < /dev/null &
  echo $! > "$dir/pid"
  for _ in $(seq 100); do
    if PULSE_SERVER="unix:$dir/native" pactl info > /dev/null 2>&1; then
      echo "private sound server on unix:$dir/native"
      exit 0
    fi
    sleep 0.1
  done
  echo "the private sound server did not start:" >&2
  cat "$dir/log" >&2
  stop
  exit 1
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
