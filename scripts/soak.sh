#!/usr/bin/env bash
# The client's fault soak against the camera server simulator (not part of CI): builds
# client_soak twice, plainly (for resident memory and descriptors) and under
# AddressSanitizer (for leaks), runs both at once and prints their reports.
#   scripts/soak.sh [FAULTS]   (default 1000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
faults=${1:-1000}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
jobs=${SOAK_JOBS:-4}

build() {
  local dir=$1; shift
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target client_soak >/dev/null
}
echo "== building the soak (build/soak, build/soak-asan)"
build build/soak
build build/soak-asan -DQUELIX_SANITIZE=ON

echo "== $faults faults, plain and under AddressSanitizer at once"
SDL_AUDIODRIVER=dummy build/soak/bin/client_soak "$faults" >build/soak/report.txt 2>&1 &
plain=$!
SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build/soak-asan/bin/client_soak "$faults" >build/soak-asan/report.txt 2>&1 &
asan=$!
status=0
wait $plain || status=1
wait $asan || status=1
echo "-- plain build"; cat build/soak/report.txt
echo "-- AddressSanitizer build"; cat build/soak-asan/report.txt
exit $status
