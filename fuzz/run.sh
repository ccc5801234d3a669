#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) into
# build-fuzz/ and runs each for SECONDS seconds, seeded from the generated game content.
#   bash fuzz/run.sh [SECONDS] [TARGET...]      (make fuzz SECONDS=N)
# Corpora grow in build-fuzz/corpus/NAME; a crash leaves its input in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
BUILD=${FUZZ_BUILD:-build-fuzz}
JOBS=${JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDL2_FUZZ=ON \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target fuzz_targets game_content >"$BUILD/fuzz-build.log" 2>&1 ||
    { tail -40 "$BUILD/fuzz-build.log"; exit 1; }

bin="$BUILD/bin"
seeds="$BUILD/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{world_fuzz,picture_fuzz,ini_fuzz,ship_fuzz,script_fuzz,netmessage_fuzz} \
    "$BUILD/findings"
cp "$bin"/Maps/*.map "$seeds/world_fuzz/"
find "$bin/Objects" -name '*.mesh' -exec cp {} "$seeds/world_fuzz/" \;
# Pictures: the small ones (the fuzzer's input size is bounded by the largest seed).
find "$bin/Textures" -size -64k \( -name '*.jpg' -o -name '*.dib' \) -exec cp {} "$seeds/picture_fuzz/" \;
cp "$bin/Settings.ini" "$seeds/ini_fuzz/"
find "$bin/Data" -name '*.txt' -exec cp {} "$seeds/ini_fuzz/" \;
cp "$bin"/Data/Ships/*.txt "$seeds/ship_fuzz/"
cp bench/fight.txt "$seeds/script_fuzz/"
printf '0 key down 38\n1000 key up 38\n500 char 65\n700 dump\n' >"$seeds/script_fuzz/keys.txt"
# kind 20 (little-endian), length 11, the text, four zero bytes
printf '\x14\x00\x00\x00\x0b\x00\x00\x00\\Maps\\A.map\x00\x00\x00\x00' >"$seeds/netmessage_fuzz/record"
printf '\xd0\x07\x00\x00\x06\x00\x00\x00a;b;c;\x00\x00\x00\x00' >"$seeds/netmessage_fuzz/fields"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(world_fuzz picture_fuzz ini_fuzz ship_fuzz script_fuzz netmessage_fuzz)
status=0
for t in "${targets[@]}"; do
    corpus="$BUILD/corpus/$t"
    mkdir -p "$corpus"
    log="$BUILD/$t.log"
    echo "== $t: $SECONDS_EACH s"
    # Whole maps are large; their first 32 KB hold every kind of line.
    extra=()
    [ "$t" = world_fuzz ] && extra=(-max_len=32768)
    if ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=1024 \
            -malloc_limit_mb=512 -artifact_prefix="$BUILD/findings/$t-" -print_final_stats=1 \
            "${extra[@]}" \
            "$corpus" "$seeds/$t" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|Done [0-9]+ runs' "$log" || true
    else
        echo "$t found a fault:"; grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -20
        status=1
    fi
done
exit $status
