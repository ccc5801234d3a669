#!/usr/bin/env bash
# One entry point for a fresh machine: installs what is missing, builds, then runs the game or
# the tests, or makes the Debian package.
#   ./setup.sh run [game options]   |   ./setup.sh test   |   ./setup.sh deb
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}
shift || true
bash scripts/install-deps.sh
case "$what" in
  run) exec make run ARGS="$*" ;;
  test) exec make test ;;
  deb) exec make deb ;;
  *) echo "usage: ./setup.sh run [game options] | ./setup.sh test | ./setup.sh deb" >&2; exit 2 ;;
esac
