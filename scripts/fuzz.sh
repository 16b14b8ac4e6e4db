#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang and runs each for SECONDS
# (default 60), all at once on up to FUZZ_JOBS cores (default: all). Each harness starts
# from its kept corpus (so an input that crashes again fails at once) and keeps what it
# finds new in $QUELIX_FUZZ_OUT/<harness>/corpus, outside the tree. Prints runs, coverage
# and findings per harness; a finding's input is kept in $QUELIX_FUZZ_OUT/<harness>/findings
# and the script exits non-zero.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift || true
out=${QUELIX_FUZZ_OUT:-${XDG_CACHE_HOME:-$HOME/.cache}/quelix-fuzz}
build=${QUELIX_FUZZ_BUILD:-build/fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is not installed (scripts/install-deps.sh)" >&2; exit 2; }
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for dir in tests/fuzz/*/; do
    [ -f "$dir/CMakeLists.txt" ] && harnesses+=("$(basename "$dir")")
  done
fi

echo "== building ${#harnesses[@]} fuzz harnesses with clang in $build (log: $out/build.log)"
CC=clang CXX=clang++ cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELIX_FUZZ=ON >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
mkdir -p "$out"
# The build's progress about every twentieth step, and a line as each harness is linked.
start=$SECONDS
if ! cmake --build "$build" -j "$jobs" --target "${targets[@]}" 2>&1 | tee "$out/build.log" |
  awk -v start="$start" '
    /^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2), n, "/"); step = n[1] + 0; all = n[2] + 0 }
    /Linking CXX executable .*fuzz_/ { h = $NF; sub(/.*\//, "", h); printf "built %s  [%s]\n", h, $1; fflush(); next }
    /^\[[0-9]+\/[0-9]+\]/ && step % (int(all / 20) + 1) == 0 { printf "building  [%d/%d]\n", step, all; fflush() }'; then
  tail -40 "$out/build.log" >&2
  exit 2
fi
echo "== built in $((SECONDS - start)) s"

# One harness: its own corpus folder first (libFuzzer writes new entries there), the kept one after.
run_one() {
  local h=$1 dir="$out/$1" start=$SECONDS
  mkdir -p "$dir/corpus" "$dir/findings"
  touch "$dir/started"
  echo "start $h"
  local dict=()
  [ -f "tests/fuzz/$h/$h.dict" ] && dict=("-dict=tests/fuzz/$h/$h.dict")
  SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/fuzz_$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/" "${dict[@]}" "$dir/corpus" "tests/fuzz/$h/corpus" >"$dir/log" 2>&1
  local status=$?
  echo $status >"$dir/status"
  if [ $status -eq 0 ]; then
    echo "end   $h: $((SECONDS - start)) s"
  else
    echo "end   $h: FAILED (exit $status) after $((SECONDS - start)) s; $dir/log"
  fi
}
export -f run_one
export out build seconds

echo "== fuzzing each for ${seconds} s, up to $jobs at once; output in $out"
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

failed=0
printf '%-20s %12s %8s %8s  %s\n' harness runs cov ft findings
for h in "${harnesses[@]}"; do
  dir="$out/$h"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1 || true)
  cov=$( (grep -o 'cov: [0-9]*' "$dir/log" || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -o 'ft: [0-9]*' "$dir/log" || true) | tail -1 | cut -d' ' -f2)
  found=$(find "$dir/findings" -type f -newer "$dir/started" 2>/dev/null | wc -l)
  status=$(cat "$dir/status" 2>/dev/null || echo missing)
  note="$found"
  if [ "$status" != 0 ] || [ "$found" != 0 ]; then
    failed=1
    note="$found (exit $status; see $dir/log)"
  fi
  printf '%-20s %12s %8s %8s  %s\n' "$h" "${runs:--}" "${cov:--}" "${ft:--}" "$note"
done
exit $failed
