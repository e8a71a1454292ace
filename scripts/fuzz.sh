#!/usr/bin/env bash
# Fuzzes the loaders with libFuzzer: builds the fuzz preset (clang 14 with AddressSanitizer
# and UndefinedBehaviorSanitizer), makes a seed corpus from the shipped content, and runs
# each harness on it, printing how many inputs each ran and how long it took. What a
# harness finds is written to build/fuzz/crashes/<harness>/.
#
# Usage: scripts/fuzz.sh [--seconds N | --runs N] [HARNESS...]
#   --seconds N   run each harness N seconds (default 8: the smoke run of ./test)
#   --runs N      run each harness N inputs (the long form: --runs 1000000), shared out
#                 among CROWNRUN_FUZZ_WORKERS parallel fuzzer processes (default 6) that
#                 pool what they learn in one corpus, merged afterwards to the inputs
#                 that add coverage
#   HARNESS       scene_files, sprite_files, material_files, animator_controller,
#                 input_timeline, stored_settings (default: all of them)
#
# Exits 0 when no harness found anything, 1 when one did, 2 when the toolchain is missing.

set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=scripts/setup.sh
source scripts/setup.sh

limit=(-max_total_time=8)
runs=0
harnesses=()
while (($# > 0)); do
    case "$1" in
        --seconds) limit=("-max_total_time=$2"); runs=0; shift ;;
        --runs) runs="$2"; shift ;;
        -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
        *) harnesses+=("$1") ;;
    esac
    shift
done
if ((${#harnesses[@]} == 0)); then
    harnesses=(scene_files sprite_files material_files animator_controller input_timeline stored_settings)
fi

workers=1
if [[ ! "$runs" =~ ^[0-9]+$ ]]; then
    crownrun_error "--runs needs a number of inputs, not '$runs'"
    exit 2
fi
if ((runs > 0)); then
    workers="${CROWNRUN_FUZZ_WORKERS:-6}"
    if ((workers > runs)); then workers="$runs"; fi
    # Each job runs its share; libFuzzer counts every execution, the seeds' included.
    limit=("-runs=$(((runs + workers - 1) / workers))")
    if ((workers > 1)); then limit+=("-jobs=$workers" "-workers=$workers"); fi
fi

if [[ -n "$(crownrun_missing_packages "${CROWNRUN_FUZZ_PACKAGES[@]}")" ]]; then
    crownrun_error "the fuzz toolchain is missing: ${CROWNRUN_FUZZ_PACKAGES[*]}"
    exit 2
fi

crownrun_step "Building (preset fuzz)"
cmake --preset fuzz >/dev/null
targets=()
for harness in "${harnesses[@]}"; do targets+=("fuzz_$harness"); done
cmake --build --preset fuzz -j"${CROWNRUN_JOBS:-6}" --target "${targets[@]}"

root=$PWD
out=build/fuzz
separator=$'\n@@\n'
seed() { # seed HARNESS NAME TEXT
    mkdir -p "$out/seeds/$1"
    printf '%s' "$3" >"$out/seeds/$1/$2"
}
rm -rf "$out/seeds"
# The scene loader: the shipped scenes, a level with two shipped prefabs as the fuzzed
# pair, and a pair that names each other.
for scene in content/scenes/*.json; do
    seed scene_files "$(basename "$scene")" "$(cat "$scene")"
done
seed scene_files level-with-prefabs "$(cat content/scenes/Level_01.json)$separator$(cat content/resources/Track/Barrel.prefab.json)$separator$(cat content/resources/Figures/Player.prefab.json)"
seed scene_files prefab-pair '{"objects": [{"prefab": "Fuzz/A"}]}'"$separator"'{"name": "A", "children": [{"prefab": "Fuzz/B"}]}'"$separator"'{"name": "B", "components": [{"type": "MeshRenderer", "fields": {"sharedMaterial": {"asset": "Materials/Wood"}}}]}'
# Sprites: each shipped one, and a pair that names each other.
for sprite in content/resources/Sprites/*.sprite.json; do
    seed sprite_files "$(basename "$sprite")" "$(cat "$sprite")"
done
seed sprite_files sprite-pair '{"texture": "Fuzz/B", "rect": [0, 0, 8, 8]}'"$separator"'{"texture": "Fuzz/A"}'
# Data assets: the shipped materials and settings, and a pair whose fields name each other.
for asset in content/resources/Materials/*.asset.json content/resources/Settings/*.asset.json; do
    seed material_files "$(basename "$asset")" "$(cat "$asset")"
done
seed material_files asset-pair '{"type": "Material", "fields": {"color": [1, 0, 0]}}'"$separator"'{"type": "Material", "name": "B", "fields": {"color": [0, 1, 0, 1]}}'
for controller in content/resources/Animators/*.controller.json; do
    seed animator_controller "$(basename "$controller")" "$(cat "$controller")"
done
seed input_timeline replay $'crownrun-replay 1\ncontent 77bfba9f43224951 1\nfile scenes/Main.json 0a9b3c7d1e2f4a41\nseed 9\nsteps-per-second 60\nlevel 2\nsetting int Coins 70\nsetting text Sound False\nautopilot 0.5\n@90 click Start\n@120 down 540 300.5\n@121 text a%20b\n@122 key-down Left\n@130 up 600 310\n@200 end\n'
seed input_timeline steering $'# steer, press, click\n0 axis Horizontal 0.5\n1.5 tap 540 300\n2 down 100 200\n2.1 drag 300 200\n2.2 up\n3 click Start\n4 call Player StartRayCasting\n'
seed stored_settings midway $'LevelIndex=3\nGameplayCount=12\nCoins=500\nSound=True\nVibrate=False\n'
seed stored_settings last-level $'LevelIndex=6\nGameplayCount=40\nCoins=0\nSound=False\nVibrate=True\n'

status=0
for harness in "${harnesses[@]}"; do
    crownrun_step "Fuzzing $harness (${limit[*]})"
    mkdir -p "$out/corpus/$harness" "$out/crashes/$harness" "$out/jobs/$harness"
    log="$out/$harness.log"
    rm -f "$out/jobs/$harness"/fuzz-*.log
    started=$SECONDS
    # Parallel jobs write their logs (fuzz-N.log) to the working folder; libFuzzer copies
    # each one to its own output when the job ends.
    if ! (cd "$out/jobs/$harness" && exec "$root/$out/fuzz/fuzz_$harness" "${limit[@]}" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$root/$out/crashes/$harness/" \
        "$root/$out/corpus/$harness" "$root/$out/seeds/$harness") 2>"$log"; then
        tail -n 40 "$log" >&2
        crownrun_error "fuzz_$harness found a fault; the input is in $out/crashes/$harness/"
        status=1
    else
        executed=$(awk '/^stat::number_of_executed_units/ { sum += $2 } END { print sum + 0 }' "$log")
        echo "fuzz_$harness: $executed executions in $((SECONDS - started)) s ($workers process(es))"
        if ((runs > 0)); then
            # Keep only the inputs that add coverage: every later run replays the whole
            # corpus before its clock starts, the smoke run of ./test too.
            merged="$out/corpus/$harness.merged"
            rm -rf "$merged" && mkdir -p "$merged"
            if "$out/fuzz/fuzz_$harness" -merge=1 -timeout=10 -rss_limit_mb=2048 "$merged" \
                "$out/corpus/$harness" >>"$log" 2>&1; then
                echo "fuzz_$harness: corpus merged, $(find "$out/corpus/$harness" -type f | wc -l) inputs kept as $(find "$merged" -type f | wc -l)"
                rm -rf "$out/corpus/$harness" && mv "$merged" "$out/corpus/$harness"
            else
                rm -rf "$merged"
            fi
        fi
    fi
done
exit "$status"
