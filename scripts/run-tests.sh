#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then builds the tests again with
# ThreadSanitizer and runs the tests of threaded code, those with "Threads" in their name.
# Any sanitizer report fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
"$root/scripts/install-deps.sh"

"$root/scripts/build.sh" build/test -DCMAKE_BUILD_TYPE=Debug -DHALVORINE_SANITIZE=ON
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

# Only the test programs are built: they hold every test of threaded code.
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVORINE_TSAN=ON \
  -DHALVORINE_BENCH=OFF -DHALVORINE_EXAMPLES=OFF
cmake --build "$root/build/tsan" -j "$jobs" --target test_programs
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -R Threads
