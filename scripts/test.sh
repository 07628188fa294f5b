#!/usr/bin/env bash
# Builds everything and runs every test: the release build with the VST3 host
# tests, then the unit tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer. Safe to rerun.
#
# VK05_SANITIZERS=0 skips the two sanitizer builds (a quicker local run).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
# Clones in other folders share the cache: paths inside the repo are hashed relative to it.
export CCACHE_BASEDIR="$REPO_DIR" CCACHE_NOHASHDIR=1

SANITIZERS="${VK05_SANITIZERS:-1}"
SUPPRESSIONS="$REPO_DIR/tests/sanitizers"
SANITIZER_FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
                 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG"
                 "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG"
                 -DVK05_BUILD_BENCHMARKS=OFF)

configure_and_build "$REPO_DIR/build"

if [ "$SANITIZERS" != "0" ]; then
    cmake -S "$REPO_DIR" -B "$REPO_DIR/build-asan" "${SANITIZER_FLAGS[@]}" -DVK05_SANITIZE=address,undefined
    cmake --build "$REPO_DIR/build-asan" --parallel "$JOBS" --target vk05_tests

    cmake -S "$REPO_DIR" -B "$REPO_DIR/build-tsan" "${SANITIZER_FLAGS[@]}" -DVK05_SANITIZE=thread
    cmake --build "$REPO_DIR/build-tsan" --parallel "$JOBS" --target vk05_tests
fi

ensure_display

if [ "$SANITIZERS" != "0" ]; then
    echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    (cd "$REPO_DIR/build-asan" &&
        ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPPRESSIONS/ubsan.supp" \
        ctest --output-on-failure --parallel "$JOBS" --timeout 900)

    echo "== unit tests under ThreadSanitizer"
    (cd "$REPO_DIR/build-tsan" &&
        TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$SUPPRESSIONS/tsan.supp" \
        ctest --output-on-failure --parallel "$JOBS" --timeout 900)
fi

echo "== every test of the release build"
cd "$REPO_DIR/build"
ctest --output-on-failure --parallel "$JOBS" --timeout 900
