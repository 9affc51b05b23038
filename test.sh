#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs a short smoke test of every fuzz target,
# and runs every test through CTest; then the threaded tests under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/fuzz-smoke.sh 3
build=build/asan
tools/configure.sh "$build" -DCMAKE_BUILD_TYPE=Debug -DMORSK_SANITIZE=ON -DMORSK_BENCH=ON
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# The line database tests start their own PostgreSQL (tools/pg-test-cluster.sh);
# here they must run, not skip.
export MORSK_REQUIRE_POSTGRES=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# ThreadSanitizer, a build of its own with only what the tests that run
# operations on worker threads need (ctest label "threads"); any report
# fails them.
tsan=build/tsan
tools/configure.sh "$tsan" -DCMAKE_BUILD_TYPE=Debug -DMORSK_TSAN=ON
cmake --build "$tsan" --target morsk-cli cli_thread_tests gui_thread_tests line_tests line_cli_tests
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir "$tsan" -L threads --output-on-failure -j"$(nproc)"
# The Debian package: built in build/package, then taken apart and checked.
deb="$(tools/package.sh 2> /dev/null | tail -1)"
tests/package/package_test.sh "$deb"
