#!/usr/bin/env bash
# Frame cost of the real game under Xvfb (Mesa's software OpenGL when there is no GPU), per scene:
# frames per second, CPU milliseconds per frame of the game process (all threads, user + system)
# and peak RSS.
#
#   bash bench/frames.sh [BUILD_DIR] [FRAMES]       (make bench-frames BUILD=... FRAMES=...)
#
# Each scene runs twice, with WARM and WARM + FRAMES frames; the difference is the cost of FRAMES
# frames without start-up and loading. Frame rate is uncapped (--max-fps 0). Wall-clock and CPU
# figures are as noisy as the machine is busy; run it on a quiet machine to compare.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
FRAMES=${2:-300}
WARM=${WARM:-40}
SCENES=${SCENES:-"menu arcade3d arcade2d fight"}
GAME="$BUILD/bin/driftlance2"
[ -x "$GAME" ] || { echo "no $GAME: build first" >&2; exit 2; }

# Builds from before --max-fps existed ran uncapped anyway.
UNCAP=(--max-fps 0)
"$GAME" --headless --frames 0 --max-fps 0 >/dev/null 2>&1 || UNCAP=()

work=$(mktemp -d "${TMPDIR:-/tmp}/dl2-frames.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A private copy of the data folder per 3D/2D choice, so the benchmark never touches the build's
# settings and high scores.
make_data() {  # folder 3dbackground(0/1)
    mkdir -p "$1"
    (cd "$BUILD/bin" && tar cf - --exclude='driftlance2' --exclude='dl2_*' .) | (cd "$1" && tar xf -)
    sed -i "s/^3DBackground=.*/3DBackground=$2/" "$1/Settings.ini"
}
make_data "$work/d3" 1
make_data "$work/d2" 0

# The busy fight (bench/fight.txt) at the highest detail.
make_data "$work/fight" 1
sed -i "s/^Detail=.*/Detail=2/" "$work/fight/Settings.ini"

run_one() {  # data-folder frames start script -> "wall user sys maxrss_kb"
    local data=$1 n=$2 start=$3 script=$4
    local args=(--data "$data" --frames "$n" --seed 1 "${UNCAP[@]}")
    [ -n "$start" ] && args+=(--start "$start")
    [ -n "$script" ] && args+=(--script "$script")
    local t="$work/time.txt"
    xvfb-run -a -s "-screen 0 1024x768x24" \
        /usr/bin/time -o "$t" -f "%e %U %S %M" "$GAME" "${args[@]}" >/dev/null 2>"$work/err.txt" ||
        { echo "scene failed:" >&2; cat "$work/err.txt" >&2; return 1; }
    tail -n 1 "$t"
}

printf '%-10s %8s %12s %12s\n' scene fps cpu_ms/frame peak_rss_MB
for scene in $SCENES; do
    data="$work/d3" start="" script=""
    case $scene in
        menu) ;;
        arcade3d) start='0:1:\Data\Ships\Ship1.txt' ;;
        arcade2d) data="$work/d2" start='0:1:\Data\Ships\Ship1.txt' ;;
        fight) data="$work/fight" start='0:1:\Data\Ships\Ship1.txt:\Data\Ships\Ship2.txt:1'
            script=bench/fight.txt ;;
        *) echo "unknown scene $scene" >&2; exit 2 ;;
    esac
    read -r w1 u1 s1 m1 < <(run_one "$data" "$WARM" "$start" "$script")
    read -r w2 u2 s2 m2 < <(run_one "$data" $((WARM + FRAMES)) "$start" "$script")
    awk -v n="$FRAMES" -v w1="$w1" -v w2="$w2" -v c1="$u1" -v k1="$s1" -v c2="$u2" -v k2="$s2" \
        -v m="$m2" -v s="$scene" 'BEGIN {
        dw = w2 - w1; dc = (c2 + k2) - (c1 + k1); if (dw <= 0) dw = 0.001; if (dc < 0) dc = 0;
        printf "%-10s %8.1f %12.2f %12.1f\n", s, n / dw, dc * 1000 / n, m / 1024 }'
done
