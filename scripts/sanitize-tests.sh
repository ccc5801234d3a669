#!/usr/bin/env bash
# Builds the game and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole suite (under Xvfb); any finding fails its test.
#   bash scripts/sanitize-tests.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-asan}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDL2_SANITIZE=ON \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target dl2_tests driftlance2 game_content >"$BUILD/sanitize-build.log" 2>&1 ||
    { tail -40 "$BUILD/sanitize-build.log"; exit 1; }
# Leak checks: Mesa unloads its driver before the check at exit, so what it keeps for the life of
# the process cannot be told apart from our own leaks, not even by library name. The tests that
# open a GL window (these suites) run without the leak check; every other test runs with it.
GL_TESTS='^(GL[A-Za-z]*Test|EngineThroughOpenGL|MenuPixels)[.]|^IntroMovie[.]ShowsOnTheWindowUnderADisplay$'
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
common="abort_on_error=0:halt_on_error=1:strict_string_checks=1"
status=0
ASAN_OPTIONS="detect_leaks=1:$common" bash scripts/run-tests.sh "$BUILD" -E "$GL_TESTS" || status=1
ASAN_OPTIONS="detect_leaks=0:$common" bash scripts/run-tests.sh "$BUILD" -R "$GL_TESTS" || status=1
exit $status
