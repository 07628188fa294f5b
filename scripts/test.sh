#!/usr/bin/env bash
# Builds everything and runs every test. Safe to rerun.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"

configure_and_build "$REPO_DIR/build"
ensure_display

cd "$REPO_DIR/build"
ctest --output-on-failure --parallel "$JOBS" --timeout 900
