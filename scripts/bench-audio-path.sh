#!/usr/bin/env bash
# Times the audio path beside the bare ten-section cascade and the analysis hop
# in one run, and prints each chain as a ratio to the cascade (medians).
#   scripts/bench-audio-path.sh [build dir] [cpu]      (defaults: build, 14)
set -euo pipefail

BUILD_DIR="${1:-build}"
CPU="${2:-14}"

echo "load: $(cut -d ' ' -f 1-3 /proc/loadavg)"
taskset -c "$CPU" "$BUILD_DIR/bench/vk05_bench" \
    --benchmark_filter='BM_(BareTenSectionCascade|CascadeKernel|ProcessBlock|AnalysisHop|RingSpectrum)' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '
        /_median/ {
            name = $1; sub (/_median$/, "", name)
            for (i = 2; i <= NF; ++i)
            {
                if ($i ~ /^ns_per_frame=/) { v = $i; sub (/^ns_per_frame=/, "", v); sub (/s$/, "", v); frame[name] = v; order[++n] = name }
                if ($i ~ /^share_of_real_time=/) { v = $i; sub (/^share_of_real_time=/, "", v); share[name] = v }
            }
            if (name ~ /RingSpectrum/) spectrum = $2 " " $3
        }
        END {
            bare = frame["BM_BareTenSectionCascade"]
            for (i = 1; i <= n; ++i)
                printf "%-28s %8.2f ns/frame  %5.2fx\n", order[i], frame[order[i]], frame[order[i]] / bare
            for (k in share)
            {
                v = share[k]; scale = 1
                if (v ~ /ms$/) { sub (/ms$/, "", v); scale = 1e-3 } else if (v ~ /us$/) { sub (/us$/, "", v); scale = 1e-6 } else sub (/s$/, "", v)
                printf "%-28s %8.3f %% of one core at 48 kHz\n", k, 100 * v * scale
            }
            if (spectrum != "") printf "%-28s %s per spectrum\n", "BM_RingSpectrum", spectrum
        }'
