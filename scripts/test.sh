#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite,
# then once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
jobs=$(nproc)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELIX_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 120)
}

echo "== build and test"
run_suite build/ci
echo "== build and test under ASan and UBSan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/ci-sanitize -DQUELIX_SANITIZE=ON
# The fuzz harnesses need clang; without it the kept corpora above still ran as tests.
if command -v clang++ >/dev/null; then
  echo "== fuzz harnesses: their kept corpora, then 20 s of fuzzing each"
  QUELIX_FUZZ_BUILD=build/ci-fuzz QUELIX_FUZZ_OUT=build/ci-fuzz/out bash scripts/fuzz.sh 20
else
  echo "== fuzz harnesses skipped: clang is not installed"
fi
