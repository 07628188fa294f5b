#!/usr/bin/env bash
# Counts the instructions per frame of the audio path's chains and of the two
# cascade kernels under callgrind: a figure that a loaded machine does not
# move, for comparing one build with another. Needs valgrind (apt-get install
# valgrind); callgrind models no AVX-512, but the kernels need only AVX.
#   scripts/count-audio-path.sh [build dir]      (default: build)
set -euo pipefail

BUILD_DIR="${1:-build}"
BENCH="$BUILD_DIR/bench/vk05_bench"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

# count <benchmark> <callgrind pattern of the counted function> <frames per call> <its name as printed>
count() {
    local filter="$1" function="$2" frames="$3" file="$OUT/$1.out"
    valgrind --tool=callgrind --toggle-collect="$function" --callgrind-out-file="$file" \
        "$BENCH" --benchmark_filter="^$filter\$" --benchmark_min_time=0.3 >/dev/null 2>&1 || return 0
    # The calls of the counted function are those its callers list just above it.
    callgrind_annotate --tree=caller "$file" 2>/dev/null | awk -v name="$filter" -v counted="$4" -v frames="$frames" '
        /PROGRAM TOTALS/ { total = $1; gsub (",", "", total) }
        /^$/ { pending = 0 }
        / < .*\([0-9,]+x\)/ { c = $0; sub (/.*\(/, "", c); sub (/x\).*/, "", c); gsub (",", "", c); pending += c }
        / \* / && index ($0, counted) > 0 && calls == "" { calls = pending }
        # A function counted from its entry lists no callers: its calls show where it calls on.
        / < / && index ($0, counted) > 0 && first == "" { first = c }
        END { if (calls == 0) calls = first }
        END { if (calls > 0) printf "%-28s %7.1f instructions per frame\n", name, total / (calls * frames) }'
}

for chain in BM_ProcessBlockFlat BM_ProcessBlockBusy BM_ProcessBlockAutomated BM_ProcessBlockBypassed BM_ProcessBlockBusySse2; do
    count "$chain" 'Vk05AudioProcessor::processBlock*' 512 'Vk05AudioProcessor::processBlock('
done

for kernel in BM_CascadeKernelSse2 BM_CascadeKernelAvx; do
    count "$kernel" 'vk05::runSectionCascade(*' 16 'vk05::runSectionCascade('
done
