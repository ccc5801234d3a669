#!/usr/bin/env bash
# One entry point for a fresh machine: installs what is missing, builds, then runs the game or
# the tests.   ./setup.sh run [game options]   |   ./setup.sh test
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}
shift || true
bash scripts/install-deps.sh
case "$what" in
  run) exec make run ARGS="$*" ;;
  test) exec make test ;;
  *) echo "usage: ./setup.sh run [game options] | ./setup.sh test" >&2; exit 2 ;;
esac
