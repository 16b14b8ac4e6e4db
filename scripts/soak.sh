#!/usr/bin/env bash
# The fault soaks (not part of CI), all at once, then their reports:
#  - the client alone against the camera server simulator (client_soak), built plainly (for
#    resident memory and descriptors) and under AddressSanitizer (for leaks);
#  - each view in its host (view_soak): the plug-in view in quelix-browser and the video
#    control in quelix-container, each against the simulator's faults, a server that sends
#    50 empty frame responses with its close and stops listening, and a server that closes
#    every connection at once; the host's memory, descriptors, processor time while the
#    server is gone and its stop at --seconds are measured from outside.
#   scripts/soak.sh [--faults N]   (N faults per soak, at least 50; default 100)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
faults=100
while [ $# -gt 0 ]; do
  case $1 in
    --faults) faults=${2:?--faults needs a number}; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
case $faults in ''|*[!0-9]*) echo "soak.sh: --faults wants a number" >&2; exit 2 ;; esac
[ "$faults" -ge 50 ] || { echo "soak.sh: at least 50 faults" >&2; exit 2; }
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
jobs=${SOAK_JOBS:-4}

build() {
  local dir=$1 targets=$2; shift 2
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$jobs" --target $targets >/dev/null
}
echo "== building the soaks (build/soak, build/soak-asan)"
build build/soak "client_soak view_soak"
build build/soak-asan client_soak -DQUELIX_SANITIZE=ON

echo "== $faults faults per soak, all at once"
pids=()
names=()
SDL_AUDIODRIVER=dummy build/soak/bin/client_soak "$faults" >build/soak/report.txt 2>&1 &
pids+=($!); names+=("client, plain build:build/soak/report.txt")
SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build/soak-asan/bin/client_soak "$faults" >build/soak-asan/report.txt 2>&1 &
pids+=($!); names+=("client, AddressSanitizer build:build/soak-asan/report.txt")
for view in plugin control; do
  for server in simulator fifty closing; do
    report=build/soak/view-$view-$server.txt
    build/soak/bin/view_soak --view "$view" --server "$server" --faults "$faults" >"$report" 2>&1 &
    pids+=($!); names+=("$view view, $server server:$report")
  done
done
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done
for n in "${names[@]}"; do
  echo "-- ${n%%:*}"
  cat "${n#*:}"
done
exit $status
