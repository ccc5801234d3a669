#!/usr/bin/env bash
# Runs the whole suite; tests that draw need a display, so everything runs under Xvfb.
#   bash scripts/run-tests.sh [BUILD_DIR] [CTEST_ARGS...]
set -uo pipefail
BUILD=${1:-build}
shift || true
cd "$BUILD"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j 2 "$@"
fi
exec ctest --output-on-failure -j 2 "$@"
