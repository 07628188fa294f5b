#!/usr/bin/env bash
# Measures the whole Insights listening path on recorded music the peak model never used, in
# one command from a clean checkout, as root or with sudo:
#
#     tools/insights_eval/run.sh
#
# WORK (default build-insights-eval/ in the repository, git-ignored) receives the decoded music,
# the rendered material, the tool's build, the results and report.md. JOBS (default 8) sets the
# parallelism. Every step is seeded; a rerun gives the same figures.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO="$(cd "$HERE/../.." && pwd)"
WORK="${WORK:-$REPO/build-insights-eval}"
JOBS="${JOBS:-8}"
PY=/usr/bin/python3
TOOL="$WORK/build/tools/vk05_insights_eval"
START=$SECONDS

# The decoders and three soundtracks that no training step reads; the build's own packages come
# from scripts/packages.txt.
EVAL_PACKAGES=(
    sox libsox-fmt-base libsox-fmt-mp3 opus-tools
    nexuiz-music warzone2100-music asc-music
)

source "$REPO/tools/common/pipeline.sh"

step "packages"
install_packages "${EVAL_PACKAGES[@]}"

step "tool"
configure_tools
build_tool vk05_insights_eval

step "material"
"$PY" "$HERE/make_material.py" "$WORK"

step "listens"
"$TOOL" "$WORK/plan.csv" "$WORK/results.csv" "$JOBS"

# The same listens through the processor: what it shows must be what was scored.
step "listens through the processor"
"$TOOL" --processor "$WORK/plan.csv" "$WORK/results-processor.csv" "$JOBS"

step "report"
"$PY" "$HERE/score.py" "$WORK/plan.csv" "$WORK/results.csv" "$WORK/report.md" \
    --processor "$WORK/results-processor.csv" \
    "Model: analysis/PeakModelData.cpp $(sha256sum "$REPO/analysis/PeakModelData.cpp" | cut -c1-12)." \
    "Run time: $(( (SECONDS - START) / 60 )) min $(( (SECONDS - START) % 60 )) s with JOBS=$JOBS." > /dev/null
cat "$WORK/report.md"
