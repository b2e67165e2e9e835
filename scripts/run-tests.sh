#!/usr/bin/env bash
# Installs the dependencies (those of the library and the examples, then those of the tests,
# benchmarks and fuzz targets), builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then builds the tests of threaded code, those
# with "Threads" in their name, with ThreadSanitizer and runs them. Any sanitizer report fails
# the run. Last it builds the library in release form for the Java binding's JUnit tests, which
# run on a real JVM (build/java, `ctest -L java`).
#
# Tests that go through a whole external corpus carry the label "full" and are left out; CI runs
# a sample of each corpus. HALVORINE_FULL_TESTS=1 runs them too, and in a built tree
# `ctest --test-dir build/test -L full` runs them alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
"$root/scripts/install-deps.sh"
"$root/scripts/install-test-deps.sh"

# Line tables are all a sanitizer's report needs to name functions, files and lines; full debug
# information costs a tenth of the compile time and more of the links.
debug_info=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
skip_full=(-LE full)
if [[ "${HALVORINE_FULL_TESTS:-0}" == 1 ]]; then
  skip_full=()
fi

# CI builds everything once from nothing: clang compiles the sanitized tests in little more than
# half of GCC's time, and the library compiles in batches of files in a third of the time it
# takes file by file. Builds by hand use the system compiler, so both compile everything.
clean_build=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHALVORINE_UNITY=ON)

# The test programs compile GoogleTest's header and the standard headers most tests include once a
# program instead of once a file (builds by hand leave this off, for ccache's sake).
clean_build+=(-DHALVORINE_TEST_PCH=ON)

# ... and in batches of eight files, as the library: the test files compile in little more than
# half the time (files that clash with others in a batch are compiled alone: tests/CMakeLists.txt).
clean_build+=(-DHALVORINE_TEST_UNITY=8)

# Each test program runs as a few processes, each a share of its tests: starting a sanitized
# process costs more than most tests do.
shards=(-DHALVORINE_TEST_SHARDS=4)

# The benchmarks are not run here, and under the sanitizers they would measure nothing: they are
# built and run in release trees (build/release), not in CI.
"$root/scripts/build.sh" build/test -DCMAKE_BUILD_TYPE=Debug -DHALVORINE_SANITIZE=ON -DHALVORINE_BENCH=OFF "${debug_info[@]}" "${shards[@]}" "${clean_build[@]}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs" "${skip_full[@]}"

# The tree builds one test program, of the files that hold tests of threaded code.
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVORINE_TSAN=ON \
  -DHALVORINE_BENCH=OFF -DHALVORINE_EXAMPLES=OFF "${debug_info[@]}" "${shards[@]}" "${clean_build[@]}" '-DHALVORINE_TEST_FILTER=*Threads*'
cmake --build "$root/build/tsan" -j "$jobs" --target threads_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# Only the threads program's shards: the tree's other tests (the layer and result-code checks, the
# library's links) check source files and the library's form, which build/test ran already.
ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -LE full -R '^threads_tests[.]'

# The Java binding's tests run on a real JVM, which cannot load a library built with the
# sanitizers: a tree of the library without them, the jar, the JUnit tests and the examples that
# make their world map, with no C++ tests. Unoptimised and without debug information, the library
# compiles in less than half the time an optimised one takes, and the tests and the world map's
# making are quick either way.
cmake -S "$root" -B "$root/build/java" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g0 -DCMAKE_CXX_FLAGS_DEBUG=-g0 \
  -DHALVORINE_TESTS=OFF -DHALVORINE_BENCH=OFF \
  -DHALVORINE_EXAMPLES=ON -DHALVORINE_JAVA=ON -DHALVORINE_JAVA_TESTS=ON "${clean_build[@]}"
cmake --build "$root/build/java" -j "$jobs" --target java_test_programs
ctest --test-dir "$root/build/java" --output-on-failure -j "$jobs" -L java
