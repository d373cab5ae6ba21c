#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test: the main build, its Debian package installed
# and checked (scripts/package-check.sh), the engine's tests under
# ThreadSanitizer with the runner's tests, every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets for a
# bounded time under the same sanitizers.
#   scripts/test.sh           everything (as CI runs it)
#   scripts/test.sh --quick   the main build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
[ "${1:-}" = "--quick" ] && quick=1
jobs=$(nproc)

scripts/install-deps.sh

# Compiler cache: objects are shared between builds and checkouts (paths
# taken relative to this checkout).
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

echo "== main build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

[ $quick -eq 1 ] && exit 0

scripts/package-check.sh

echo "== ThreadSanitizer build: the engine's tests on its pipeline's threads, the runner's on its two lanes"
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DVORLIX_ENGINE_ONLY=OFF -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target engine_tests engine_library_tests vorlix_engine_cli randutil \
  runner_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
  -R '^engine_(tests|reference_format|library_tests)(_simd[01]_threads2)?$'
# Two lanes on any machine, and one.
TSAN_OPTIONS=halt_on_error=1 VORLIX_RUNNER_LANES=2 build-tsan/bin/runner_tests --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1 VORLIX_RUNNER_LANES=1 build-tsan/bin/runner_tests --gtest_brief=1

echo "== sanitizer build (clang, ASan + UBSan): every test again"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" \
  -DVORLIX_SANITIZE=ON -DVORLIX_FUZZ=ON >/dev/null
cmake --build build-asan -j "$jobs"
# Leak checking for the engine and libraries; Qt keeps process-lifetime
# allocations that are not leaks of ours.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L "engine|libs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L app

echo "== fuzzing, 30 s per target"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$corpus/decrypt" "$corpus/lzw"
# Seeds: a valid file under the all-zero key, and plain blocks.
head -c 3000 README.md > "$corpus/plain"
build-asan/bin/vorlix_engine_cli enc "$(printf '0%.0s' $(seq 128))" "$corpus/plain" "$corpus/enc" >/dev/null
{ head -c 64 /dev/zero; cat "$corpus/enc"; } > "$corpus/decrypt/valid"
{ printf '\001'; cat "$corpus/plain"; } > "$corpus/lzw/text"
build-asan/bin/fuzz_decrypt -max_total_time=30 -max_len=40000 -print_final_stats=1 "$corpus/decrypt" 2>&1 | tail -4
build-asan/bin/fuzz_lzw -max_total_time=30 -max_len=10300 -print_final_stats=1 "$corpus/lzw" 2>&1 | tail -4
# The readers of what the program loads: operation files saved by the
# program, and its program texts (the shipped file and the test fixtures).
# Fields run past the 4,096-byte bound; an input slower than 10 s is a
# finding too.
mkdir -p "$corpus/opn" "$corpus/dat"
cp app/setup/fuzz/seeds/*.opn "$corpus/opn/"
cp libs/fileutil/fuzz/seeds/* libs/fileutil/tests/fixtures/*.dat "$corpus/dat/"
build-asan/bin/fuzz_operation_file -max_total_time=30 -max_len=20000 -timeout=10 -print_final_stats=1 "$corpus/opn" 2>&1 | tail -4
build-asan/bin/fuzz_program_texts -max_total_time=30 -max_len=20000 -timeout=10 -print_final_stats=1 "$corpus/dat" 2>&1 | tail -4
echo "fuzzing: no crash"
