#!/usr/bin/env bash
# The viewer against the bundled camera-server simulator: installs what is
# missing, builds what the demo needs, starts the simulator on free loopback
# ports and shows a demo page. By default the plug-in's page in the browser
# host; with --controls the video and audio controls' page in the control
# container, both modules registered into a registry file of the run only.
# With a display the picture shows in a window; headless, snapshots of it are
# written and the status texts printed. Ctrl-C or a kill stops everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

usage() {
  cat <<'TEXT'
usage: bash scripts/run-demo.sh [--controls] [--seconds N] [--headless] [--out DIR] [-- camserver settings...]
  --controls    the video and audio controls in the control container (live picture and
                live sound) instead of the plug-in in the browser host
  --seconds N   stop after N seconds (default: run until Ctrl-C)
  --headless    no window even when a display exists
  --out DIR     where the snapshots go (default build/demo/snapshots)
  after --, settings for the simulator (see build/demo/bin/camserver --help)
TEXT
}

bad() {
  echo "run-demo: $1" >&2
  usage >&2
  exit 2
}

controls=""
seconds=""
headless=()
out="$root/build/demo/snapshots"
server_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --controls) controls=1; shift ;;
    --seconds)
      [ $# -ge 2 ] || bad "--seconds needs a number of seconds"
      [[ "$2" =~ ^[0-9]+([.][0-9]+)?$ ]] && [[ ! "$2" =~ ^0+([.]0+)?$ ]] || bad "--seconds needs a positive number, not $2"
      seconds="$2"; shift 2 ;;
    --headless) headless=(--headless); shift ;;
    --out)
      [ $# -ge 2 ] && [ -n "$2" ] || bad "--out needs a folder"
      out="$2"; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    --) shift; server_args=("$@"); break ;;
    *) bad "unknown option $1" ;;
  esac
done

echo "== installing what is missing (scripts/install-deps.sh)"
bash scripts/install-deps.sh
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
echo "== configuring build/demo"
cmake -S . -B build/demo "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -n "$controls" ]; then
  echo "== building the simulator, the video and audio controls and the control container"
  cmake --build build/demo -j "$(nproc)" --target camserver Quelix QuelixAudio quelix-container
else
  echo "== building the simulator, the plug-in and the browser host"
  cmake --build build/demo -j "$(nproc)" --target camserver NPQuelix quelix-browser
fi

# The run's own files (the simulator's log, the page pointed at its ports, the
# registry of the controls) stay beside the build and go at the end: removing the
# run's registry removes the controls' registrations with it.
work=$(mktemp -d "$root/build/demo/run.XXXXXX")
export QUELIX_REGISTRY="$work/registry.db"
bin="$root/build/demo/bin"
lib="$root/build/demo/lib"
server_pid=""
host_pid=""
closing=""
# stop PID SIGNAL: signals a process this script started and waits for its end.
stop() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill -"$2" "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$host_pid" TERM
  stop "$server_pid" TERM
  rm -rf "$work"
  [ -n "$closing" ] && echo "$closing"
  return 0
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

echo "== starting the camera-server simulator on free loopback ports"
"$bin/camserver" --port 0 --audio-port 0 --ask-login --report-changes "${server_args[@]}" >"$work/camserver.log" 2>&1 &
server_pid=$!
port=""
audio_port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^camserver listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/camserver.log")
  audio_port=$(sed -n 's/^camserver audio on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/camserver.log")
  [ -n "$port" ] && [ -n "$audio_port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ] || [ -z "$audio_port" ]; then
  echo "run-demo: the simulator did not start:" >&2
  cat "$work/camserver.log" >&2
  exit 1
fi
echo "   video on TCP 127.0.0.1:$port, audio on UDP 127.0.0.1:$audio_port"
mkdir -p "$out"

if [ -n "$controls" ]; then
  echo "== registering the controls (registry of this run: $QUELIX_REGISTRY)"
  for m in "$lib/libQuelix.so" "$lib/libQuelixAudio.so"; do
    "$bin/quelix-container" register "$m"
  done
  # The controls' page as it stands, pointed at the simulator's ports. The controls
  # take a port as a 16-bit signed number: one above 32767 is written as its negative.
  as_short() { if [ "$1" -gt 32767 ]; then echo $(($1 - 65536)); else echo "$1"; fi; }
  sed -e "s/cameraPort = 8839/cameraPort = $(as_short "$port")/" \
      -e "s/<param name=\"PORT\" value=\"8839\">/<param name=\"PORT\" value=\"$(as_short "$audio_port")\">/" \
      hosts/container/demo/quelix_camera_audio.html >"$work/quelix_camera_audio.html"
  picture="$out/controls.png"
  host_args=("$work/quelix_camera_audio.html" --snapshot "$picture" "${headless[@]}")
  [ -n "$seconds" ] && host_args+=(--seconds "$seconds")
  host=("$bin/quelix-container")
  echo "== showing hosts/container/demo/quelix_camera_audio.html (picture at the end: $picture)"
else
  # The demo page as it stands, pointed at the simulator's port.
  sed "s/TCP_PORT=\"8839\"/TCP_PORT=\"$port\"/" hosts/browser/pages/demo.html >"$work/demo.html"
  picture="$out/live.png"
  host_args=("$work/demo.html" --snapshot "$picture" --snapshot-every 1000 "${headless[@]}")
  [ -n "$seconds" ] && host_args+=(--seconds "$seconds")
  host=("$bin/quelix-browser")
  echo "== showing hosts/browser/pages/demo.html (snapshots: $picture)"
fi

# The host runs in the background so that a signal to this script is handled at once
# (a trap waits for a command in the foreground to end): the script passes it on to the
# host, waits for it, and then stops the rest. Ctrl-C at a terminal reaches the host too.
closing="== stopped; last picture: $picture"
on_signal() {
  stop "$host_pid" "$1"
  host_pid=""
  exit "$2"
}
trap 'on_signal TERM 143' TERM
trap 'on_signal INT 130' INT
"${host[@]}" "${host_args[@]}" &
host_pid=$!
set +e
wait "$host_pid"
status=$?
set -e
host_pid=""
exit "$status"
