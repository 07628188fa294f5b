#!/usr/bin/env bash
# Trains the peak scoring model and rewrites analysis/PeakModelData.cpp, from a clean checkout,
# in one command:
#
#     tools/peak_model/run.sh
#
# WORK (default build-peak-model/ in the repository, git-ignored) receives the rendered audio,
# the tool's build, the feature tables and report.md. JOBS (default 8) sets the parallelism.
# Every step is seeded; a rerun writes the same tables byte for byte.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO="$(cd "$HERE/../.." && pwd)"
WORK="${WORK:-$REPO/build-peak-model}"
JOBS="${JOBS:-8}"
PY=/usr/bin/python3
DATA="$REPO/analysis/PeakModelData.cpp"
TOOL="$WORK/build/tools/vk05_peak_features"
START=$SECONDS

# Audio sources, renderers and the trainer; the build's own packages come from scripts/packages.txt.
PIPELINE_PACKAGES=(
    fluidsynth fluid-soundfont-gm timgm6mb-soundfont espeak-ng sox libsox-fmt-base
    python3-numpy python3-xgboost
    fretsonfire-songs-muldjord fretsonfire-songs-sectoid drascula-music
    hyperrogue-music wesnoth-1.16-music singularity-music planetblupi-music-ogg
    fillets-ng-data lincity-ng-data neverball-common widelands-data freedroidrpg-data
    supertux-data megaglest-data
)

source "$REPO/tools/common/pipeline.sh"

step "packages"
install_packages "${PIPELINE_PACKAGES[@]}"

# Put the committed tables back if anything below fails half-way.
[ -f "$DATA" ] || { echo "missing $DATA: the tool links the compiled-in tables" >&2; exit 1; }
cp "$DATA" "$WORK/PeakModelData.cpp.before"
trap 'cp "$WORK/PeakModelData.cpp.before" "$DATA"; echo "failed: $DATA restored" >&2' ERR

step "tool"
configure_tools
build_tool vk05_peak_features

step "corpus"
"$PY" "$HERE/make_corpus.py" "$WORK" --jobs "$JOBS"
"$PY" "$HERE/make_plan.py" "$WORK"

# The baseline is a feature, so the features are taken twice: first the clean training listens,
# to measure the baselines (persist and frequency do not depend on the table), then every listen
# with the new table compiled in.
step "features of the clean listens"
"$TOOL" "$WORK/plan-clean.csv" "$WORK/candidates-clean.csv" "$WORK/findings-clean.csv" "$JOBS"
"$PY" "$HERE/peak_model.py" baseline "$WORK/candidates-clean.csv" "$WORK/baseline.json"
"$PY" "$HERE/peak_model.py" emit "$WORK/baseline.json" "$DATA"
build_tool vk05_peak_features

step "features of every listen"
"$TOOL" "$WORK/plan.csv" "$WORK/candidates-all.csv" "$WORK/findings-all.csv" "$JOBS"

# Each fold (a package of recorded music, or a quarter of the generated pieces) is scored by
# baselines and trees made without it; the confidence thresholds come from the findings those
# scores give, so they hold on music the model was not trained on.
step "thresholds on folds left out"
"$PY" "$HERE/peak_model.py" crossval "$WORK/candidates-all.csv" "$WORK/oof.csv" "$WORK/thresholds.json"

step "training"
"$PY" "$HERE/peak_model.py" train "$WORK/candidates-all.csv" "$WORK/baseline.json" "$WORK/model.json"
"$PY" "$HERE/peak_model.py" emit "$WORK/baseline.json" "$WORK/model.json" "$WORK/thresholds.json" "$DATA"
build_tool vk05_peak_features

# The compiled tables score every listen again, to check them against the trained trees.
step "check of the compiled tables"
"$TOOL" "$WORK/plan.csv" "$WORK/candidates.csv" "$WORK/findings.csv" "$JOBS"
MINUTES=$("$PY" -c "
import csv, collections
m = collections.defaultdict(float)
folds = collections.defaultdict(set)
for r in csv.DictReader(open('$WORK/corpus.csv')):
    m[r['rule_set']] += float(r['seconds']) / 60
    folds[r['rule_set']].add(r['fold'])
print(' '.join('rule set %s: %.0f min in %d folds;' % (s, m[s], len(folds[s])) for s in '01234'))
")
"$PY" "$HERE/peak_model.py" evaluate "$WORK/candidates-all.csv" "$WORK/oof.csv" "$WORK/thresholds.json" \
    "$WORK/candidates.csv" "$WORK/findings.csv" "$WORK/model.json" "$WORK/plan.csv" "$WORK/report.md" \
    "Corpus: $MINUTES" "Pipeline time: $(( (SECONDS - START) / 60 )) min $(( (SECONDS - START) % 60 )) s with JOBS=$JOBS."
trap - ERR

step "done"
cat "$WORK/report.md"
sha256sum "$DATA"
