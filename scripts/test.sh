#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test, in three builds that go on side by side:
#   main (build/, configured as scripts/run.sh configures it): every test
#     with ctest, the crash-consistency and signal tests beside the others,
#     then the Debian package built, installed, checked and removed
#     (scripts/package-check.sh);
#   AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/, clang):
#     every test once, the engine's cases that differ between its code paths
#     once on each path, and the four libFuzzer targets, all four at once,
#     each for as many inputs as it tries in 30 seconds on a core of its own;
#   ThreadSanitizer (build-tsan/, clang, at a lower priority): the threaded
#     paths: the engine's pipeline and its instances on threads of their own,
#     and the operation core and the report run on two lanes and on one
#     (with the engine's thread).
# The output of a stage that runs beside others is shown when it ends; the
# time of each stage at the end of the run.
#   scripts/test.sh           everything (as CI runs it)
#   scripts/test.sh --quick   the main build and its tests only
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
[ "${1:-}" = "--quick" ] && quick=1
jobs=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
t_start=$(date +%s.%N)

# stage NAME COMMAND...: runs COMMAND (a function runs with -e), its time
# recorded under NAME; returns its status.
stage() {
  local name=$1 t0 status
  shift
  t0=$(date +%s.%N)
  echo "== $name"
  set +e
  (set -e; "$@")
  status=$?
  set -e
  echo "$name|$t0|$(date +%s.%N)|$status" >>"$work/times"
  [ $status -eq 0 ] || echo "== $name FAILED (exit $status)"
  return $status
}

# begin NAME FUNCTION: runs FUNCTION in the background, its output into a
# log shown by finish.
declare -A pids
begin() {
  (set -e; "$2") >"$work/$1.log" 2>&1 &
  pids[$1]=$!
}
# finish NAME: waits for it and shows its output; returns its status.
failed=0
finish() {
  local status=0
  wait "${pids[$1]}" || status=$?
  sed 's/^/  /' "$work/$1.log"
  if [ $status -ne 0 ]; then
    echo "== $1: FAILED"
    failed=1
  fi
  return 0
}

times_table() {
  echo
  echo "== stage times (seconds; stages beside each other overlap)"
  awk -F'|' -v t0="$t_start" '{ printf "  %-44s %8.1f   from %6.1f%s\n", $1, $3 - $2, $2 - t0,
                                       $4 == 0 ? "" : "   FAILED" }' "$work/times"
  awk -v t0="$t_start" -v t1="$(date +%s.%N)" 'BEGIN { printf "  %-44s %8.1f\n", "whole run", t1 - t0 }'
}

stage "dependencies" scripts/install-deps.sh
. scripts/main-build.sh
# clang builds share the cache; the builds side by side keep to the cores.
sanitizer_options=(-G Ninja "${launcher[@]}" -DVORLIX_BENCHMARKS=OFF)

if [ $quick -eq 1 ]; then
  stage "main build" main_build
  stage "main tests" ctest --test-dir build --output-on-failure -j "$jobs"
  times_table
  exit 0
fi

# ThreadSanitizer: the cases with threads, not those on one thread again.
tsan() {
  renice -n 10 -p $BASHPID >/dev/null
  stage "TSan build" tsan_build
  stage "TSan tests" tsan_tests
}
tsan_build() {
  CC=clang CXX=clang++ cmake -S . -B build-tsan "${sanitizer_options[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-fsanitize=thread \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
  cmake --build build-tsan -j "$jobs" --target engine_tests engine_library_tests operation_tests \
    runner_tests
}
tsan_tests() {
  export TSAN_OPTIONS=halt_on_error=1
  # Every file of more than two blocks on the pipeline, whatever the cores.
  VORLIX_ENGINE_THREADS=2 build-tsan/bin/engine_tests --gtest_brief=1 \
    --gtest_filter='-KeySchedule.*:Generators.*:Lzw.*:KeyIsText.*'
  build-tsan/bin/engine_library_tests build-tsan/bin/libvorlixcore.so --gtest_brief=1
  # The operation core and the report run over it, on two lanes and on one
  # (the engine's thread beside the caller's); not the stop slot's cases
  # with signals raised on one thread (ThreadSanitizer holds a signal back
  # until a point of its own, so two raised in a row arrive as one).
  local lanes
  for lanes in 2 1; do
    VORLIX_RUNNER_LANES=$lanes build-tsan/bin/operation_tests --gtest_brief=1 \
      --gtest_filter='-CoreTest.InPlaceTheResultTakesOwnerGroupAclAttributesModeAndTimes:StopSlot.*'
    VORLIX_RUNNER_LANES=$lanes build-tsan/bin/runner_tests --gtest_brief=1
  done
}

# AddressSanitizer and UndefinedBehaviorSanitizer: every test once; the
# engine's other code paths with the cases that differ between paths.
asan() {
  stage "ASan build" asan_build
  stage "ASan tests" asan_tests
  stage "fuzzing" fuzz
}
asan_build() {
  CC=clang CXX=clang++ cmake -S . -B build-asan "${sanitizer_options[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DVORLIX_SANITIZE=ON -DVORLIX_FUZZ=ON \
    '-DVORLIX_ENGINE_PATH_CASES=FileFormat.*:KeySchedule.*:Generators.*' >/dev/null
  cmake --build build-asan -j "$jobs"
}
asan_tests() {
  export UBSAN_OPTIONS=print_stacktrace=1
  # Leak checking for the engine and libraries; Qt keeps process-lifetime
  # allocations that are not leaks of ours.
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "engine|libs"
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j "$jobs" -L app
}
# The four targets at once, each for the inputs it tries in 30 s on a core
# of its own (counted on a CI machine), however busy the cores are with the
# other stages, and 150 s at most. Seeds: a valid file under the all-zero
# key, plain blocks, operation files saved by the program, and its program
# texts (the shipped file and the test fixtures). Fields run past the
# 4,096-byte bound; an input slower than 10 s is a finding too.
fuzz() {
  local corpus=$work/corpus
  mkdir -p "$corpus/decrypt" "$corpus/lzw" "$corpus/opn" "$corpus/dat" build-asan/fuzz-findings
  head -c 3000 README.md >"$corpus/plain"
  build-asan/bin/vorlix_engine_cli enc "$(printf '0%.0s' $(seq 128))" "$corpus/plain" \
    "$corpus/enc" >/dev/null
  { head -c 64 /dev/zero; cat "$corpus/enc"; } >"$corpus/decrypt/valid"
  { printf '\001'; cat "$corpus/plain"; } >"$corpus/lzw/text"
  cp app/setup/fuzz/seeds/*.opn "$corpus/opn/"
  cp libs/fileutil/fuzz/seeds/* libs/fileutil/tests/fixtures/*.dat "$corpus/dat/"
  local -A args=(
    [fuzz_decrypt]="-runs=24000 -max_len=40000 $corpus/decrypt"
    [fuzz_lzw]="-runs=35000 -max_len=10300 $corpus/lzw"
    [fuzz_operation_file]="-runs=350000 -max_len=20000 -timeout=10 $corpus/opn"
    [fuzz_program_texts]="-runs=80000 -max_len=20000 -timeout=10 $corpus/dat"
  )
  local -A running
  local target status=0
  for target in "${!args[@]}"; do
    # shellcheck disable=SC2086
    build-asan/bin/$target -max_total_time=150 -print_final_stats=1 \
      -artifact_prefix=build-asan/fuzz-findings/ ${args[$target]} >"$work/$target.log" 2>&1 &
    running[$target]=$!
  done
  for target in "${!running[@]}"; do
    if wait "${running[$target]}"; then
      echo "$target: no crash, $(grep -h '^stat::number_of_executed_units' "$work/$target.log" |
        awk '{print $2}') inputs in $(grep -ho 'in [0-9]* second' "$work/$target.log" |
        awk '{print $2}') s"
    else
      status=1
      echo "$target FOUND A CRASH (its input is in build-asan/fuzz-findings/):"
      tail -n 40 "$work/$target.log"
    fi
  done
  return $status
}

# The main build's other tests, and the package once they passed.
main_tests() {
  stage "main tests" ctest --test-dir build --output-on-failure -j "$jobs" -LE crash
  stage "package check" scripts/package-check.sh
}
crash_tests() {
  stage "crash and signal tests" ctest --test-dir build --output-on-failure -j "$jobs" -L crash
}

begin tsan tsan
begin asan asan
if stage "main build" main_build; then
  begin crash crash_tests
  begin main main_tests
  finish main
  finish crash
else
  failed=1
fi
finish asan
finish tsan
times_table
awk -F'|' '{ if ($4 == 0) ok++; else bad++ } END { printf "stages: %d passed, %d failed\n", ok, bad }' \
  "$work/times"
[ $failed -eq 0 ]
