#!/usr/bin/env bash
# Frame cost of the real game under Xvfb (Mesa's software OpenGL when there is no GPU), per scene:
# frames per second, CPU milliseconds per frame of the game process (all threads, user + system)
# and peak RSS; then the CPU milliseconds per frame of the game's own thread (what it spends besides
# the rasteriser's threads).
#
#   bash bench/frames.sh [BUILD_DIR] [FRAMES]       (make bench-frames BUILD=... FRAMES=...)
#
# Each scene runs WARM + FRAMES frames; the game itself measures the CPU time and frame rate of
# the last FRAMES (DL2_FRAME_CPU), so start-up and loading stay out. Frame rate is uncapped
# (--max-fps 0) and every frame advances the game by TICK ms (default 16, --tick), so each run
# shows the same scene at the same frame; TICK=0 runs on the real clock instead. CPU figures are
# as noisy as the machine is busy; run it on a quiet machine to compare.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
FRAMES=${2:-300}
WARM=${WARM:-60}
TICK=${TICK:-16}
SCENES=${SCENES:-"menu arcade3d arcade2d fight"}
GAME="$BUILD/bin/driftlance2"
[ -x "$GAME" ] || { echo "no $GAME: build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dl2-frames.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A private copy of the data folder per 3D/2D choice, so the benchmark never touches the build's
# settings and high scores.
make_data() {  # folder 3dbackground(0/1)
    mkdir -p "$1"
    (cd "$BUILD/bin" && tar cf - --exclude='driftlance2' --exclude='dl2_*' .) | (cd "$1" && tar xf -)
    sed -i "s/^3DBackground=.*/3DBackground=$2/" "$1/Settings.ini"
    # No intro movie: the scenes measure the game, not the film before it.
    sed -i '/^IntroMovie=/d' "$1/Settings.ini"
}
make_data "$work/d3" 1
make_data "$work/d2" 0

# The busy fight (bench/fight.txt) at the highest detail.
make_data "$work/fight" 1
sed -i "s/^Detail=.*/Detail=2/" "$work/fight/Settings.ini"

run_one() {  # data-folder frames start script -> "fps cpu_ms maxrss_kb main_thread_ms"
    local data=$1 n=$2 start=$3 script=$4
    local args=(--data "$data" --frames "$n" --seed 1 --max-fps 0)
    [ "$TICK" != 0 ] && args+=(--tick "$TICK")
    [ -n "$start" ] && args+=(--start "$start")
    [ -n "$script" ] && args+=(--script "$script")
    local t="$work/time.txt"
    DL2_FRAME_CPU=$WARM xvfb-run -a -s "-screen 0 1024x768x24" \
        /usr/bin/time -o "$t" -f "%M" "$GAME" "${args[@]}" >/dev/null 2>"$work/err.txt" ||
        { echo "scene failed:" >&2; cat "$work/err.txt" >&2; return 1; }
    # "frame cpu: N frames, X ms CPU/frame, Y frames/s"
    local line
    line=$(grep '^frame cpu:' "$work/err.txt" | tail -n 1)
    [ -n "$line" ] || { echo "no frame figures (a build without DL2_FRAME_CPU?)" >&2; return 1; }
    echo "$line" | awk -v m="$(tail -n 1 "$t")" '{ print $8, $5, m, $10 }'
}

printf '%-10s %8s %12s %12s %14s\n' scene fps cpu_ms/frame peak_rss_MB main_thread_ms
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
    read -r fps cpu rss own < <(run_one "$data" $((WARM + FRAMES)) "$start" "$script")
    awk -v s="$scene" -v f="$fps" -v c="$cpu" -v m="$rss" -v o="$own" \
        'BEGIN { printf "%-10s %8.1f %12.2f %12.1f %14.2f\n", s, f, c, m / 1024, o }'
done
