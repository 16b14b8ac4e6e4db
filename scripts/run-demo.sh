#!/usr/bin/env bash
# The viewer against the bundled camera-server simulator: installs what is
# missing, builds the simulator, the plug-in and the browser host, starts the
# simulator on a free loopback port and shows the demo page in the browser host.
# With a display the picture shows in a window; headless, snapshots of it are
# written (every second, and at the end) and the status line's statistics are
# printed. Ctrl-C stops both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

usage() {
  cat <<'TEXT'
usage: bash scripts/run-demo.sh [--seconds N] [--headless] [--out DIR] [-- camserver settings...]
  --seconds N   stop after N seconds (default: run until Ctrl-C)
  --headless    no window even when a display exists
  --out DIR     where the snapshots go (default build/demo/snapshots)
  after --, settings for the simulator (see build/demo/bin/camserver --help)
TEXT
}

seconds=""
headless=()
out="$root/build/demo/snapshots"
server_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="${2:?--seconds needs a number}"; shift 2 ;;
    --headless) headless=(--headless); shift ;;
    --out) out="${2:?--out needs a folder}"; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    --) shift; server_args=("$@"); break ;;
    *) echo "run-demo: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done

echo "== installing what is missing (scripts/install-deps.sh)"
bash scripts/install-deps.sh
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
echo "== configuring build/demo"
cmake -S . -B build/demo "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "== building the simulator, the plug-in and the browser host"
cmake --build build/demo -j "$(nproc)" --target camserver NPQuelix quelix-browser

# The run's own files (the simulator's log, the page pointed at its port) stay beside the build.
work=$(mktemp -d "$root/build/demo/run.XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== starting the camera-server simulator on a free loopback port"
build/demo/bin/camserver --port 0 --audio-port 0 "${server_args[@]}" >"$work/camserver.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^camserver listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/camserver.log")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run-demo: the simulator did not start:" >&2
  cat "$work/camserver.log" >&2
  exit 1
fi
echo "   listening on 127.0.0.1:$port"

# The demo page as it stands, pointed at the simulator's port.
sed "s/TCP_PORT=\"8839\"/TCP_PORT=\"$port\"/" hosts/browser/pages/demo.html >"$work/demo.html"
mkdir -p "$out"
browser_args=("$work/demo.html" --snapshot "$out/live.png" --snapshot-every 1000 "${headless[@]}")
[ -n "$seconds" ] && browser_args+=(--seconds "$seconds")
echo "== showing hosts/browser/pages/demo.html (snapshots: $out/live.png)"
set +e
build/demo/bin/quelix-browser "${browser_args[@]}"
status=$?
set -e
echo "== stopped; last picture: $out/live.png"
exit "$status"
