#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite; runs every test
# program whole and shuffled, twice; builds the suite once more under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every program of it whole and shuffled; then the fuzz harnesses. Every stage runs even when an earlier one
# failed (a stage that needs a failed build is counted failed); at the end one line per stage, and
# the exit status is non-zero when any stage failed.
#   QUELIX_SHUFFLE_SEED=N replays the shuffled stages with the seed a failed run printed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh || exit 1
jobs=$(nproc)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
fuzz_seconds=20

results=()  # one summary line per stage
failures=0

clock() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
# Seconds of processor time the finished children of this shell took, user and system, into
# $cpu_seconds (times runs in this shell, not in a subshell that has no children).
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
cpu() {
  times >"$times_file"
  cpu_seconds=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
                                printf "%d", t }' "$times_file")
}

# stage NAME COMMAND...: runs the command as one stage, timed, and records its outcome.
stage() {
  local name=$1; shift
  echo "== $name (started $(date +%T))"
  local start=$SECONDS cpu_start status
  cpu
  cpu_start=$cpu_seconds
  "$@"
  status=$?
  cpu
  local took=$((SECONDS - start)) outcome=passed cpu_took=$((cpu_seconds - cpu_start))
  if [ $status -ne 0 ]; then
    outcome="FAILED (exit $status)"
    failures=$((failures + 1))
  fi
  echo "== $name: $outcome in $(clock $took) (processor time $(clock $cpu_took))"
  results+=("$(printf '%-34s %-18s %8s  cpu %8s' "$name" "$outcome" "$(clock $took)" "$(clock $cpu_took)")")
  return $status
}

skipped() {
  echo "== $1: not run, $2"
  results+=("$(printf '%-34s %-18s %s' "$1" "FAILED (not run)" "$2")")
  failures=$((failures + 1))
}

build() {
  local dir=$1; shift
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELIX_WERROR=ON "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs" | progress
}

# Ninja's step lines, thinned to about one in twenty plus every link of a program or library.
progress() {
  awk '/^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2), n, "/"); step = n[1] + 0; all = n[2] + 0
         if ($0 ~ /Linking/ || step == all || step % (int(all / 20) + 1) == 0) { print; fflush() } next }
       { print; fflush() }'
}

# The suite through CTest, one line per test without the dotted padding; failures in full.
suite() {
  (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 120) |
    sed -u -E -e '/^ +Start +[0-9]+: /d' -e 's/^( *[0-9]+\/[0-9]+) Test +#[0-9]+: ([^ ]+) \.* *(\*\*\*)?(.*[^ ]) +([0-9.]+ sec)$/\1 \4 \5  \2/'
}

# Every test program in one process of its own, its cases shuffled, REPEAT times over.
programs() {
  local dir=$1 repeat=$2 seed=${QUELIX_SHUFFLE_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}
  local list="$dir/test_programs.txt" logs="$dir/programs"
  [ -f "$list" ] || { echo "no $list"; return 1; }
  rm -rf "$logs" && mkdir -p "$logs"
  echo "seed $seed (replay: QUELIX_SHUFFLE_SEED=$seed bash scripts/test.sh, or one program with" \
    "--gtest_shuffle --gtest_random_seed=$seed --gtest_repeat=$repeat)"
  export seed logs repeat
  # shellcheck disable=SC2016
  xargs -P "$jobs" -I{} bash -c '
    program=$1; name=$(basename "$program"); start=$SECONDS
    (cd "$(dirname "$program")" && SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8 timeout 900 \
      "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_repeat="$repeat" --gtest_brief=1) >"$logs/$name.log" 2>&1
    status=$?
    if [ $status -eq 0 ]; then
      printf "%-34s passed in %ds\n" "$name" $((SECONDS - start))
    else
      printf "%-34s FAILED (exit %d) in %ds; %s\n" "$name" $status $((SECONDS - start)) "$logs/$name.log"
      tail -40 "$logs/$name.log" | sed "s/^/  $name: /"
      exit 1
    fi' _ {} <"$list"
}

fuzz() {
  QUELIX_FUZZ_BUILD=build/ci-fuzz QUELIX_FUZZ_OUT=build/ci-fuzz/out bash scripts/fuzz.sh "$fuzz_seconds"
}

sanitized() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$@"
}

if stage "build" build build/ci; then
  stage "tests" suite build/ci
  stage "test programs whole and shuffled" programs build/ci 2
else
  skipped "tests" "the build failed"
  skipped "test programs whole and shuffled" "the build failed"
fi
# The benchmarks are built (and kept compiling) above; they are not run checked.
# Under the sanitizers each program runs whole, once: a process a case would spend most of the
# stage starting the sanitizers' runtime and checking for leaks at exit, once for every case.
if stage "build under ASan and UBSan" build build/ci-sanitize -DQUELIX_SANITIZE=ON -DQUELIX_BENCH=OFF; then
  stage "tests under ASan and UBSan" sanitized programs build/ci-sanitize 1
else
  skipped "tests under ASan and UBSan" "the build failed"
fi
# The fuzz harnesses need clang; without it their kept corpora still ran as tests above.
if command -v clang++ >/dev/null; then
  stage "fuzz harnesses (${fuzz_seconds} s each)" fuzz
else
  echo "== fuzz harnesses skipped: clang is not installed"
  results+=("$(printf '%-34s %-18s' "fuzz harnesses" "skipped (no clang)")")
fi

echo "== summary"
printf '%s\n' "${results[@]}"
cpu
printf '%-34s %-18s %8s  cpu %8s\n' "all stages" "" "$(clock $SECONDS)" "$(clock $cpu_seconds)"
[ $failures -eq 0 ] || { echo "$failures stage(s) failed"; exit 1; }
echo "all stages passed"
