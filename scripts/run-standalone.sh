#!/usr/bin/env bash
# Builds the standalone program and starts it. Safe to rerun.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
# Clones in other folders share the cache: paths inside the repo are hashed relative to it.
export CCACHE_BASEDIR="$REPO_DIR" CCACHE_NOHASHDIR=1

cmake -S "$REPO_DIR" -B "$REPO_DIR/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$REPO_DIR/build" --parallel "$JOBS" --target QuorvelVk05_Standalone

exec "$REPO_DIR/build/plugin/QuorvelVk05_artefacts/Release/Standalone/Quorvel Vorlo EQ" "$@"
