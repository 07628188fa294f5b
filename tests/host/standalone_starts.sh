#!/usr/bin/env bash
# Starts the standalone program on the current display and checks that its
# window comes up and that it keeps running. Its settings go to a scratch home.
set -u
program="$1"

if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
fi

home="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT

HOME="$home" "$program" >"$home/out.log" 2>&1 &
pid=$!

for _ in $(seq 1 50); do
    if xdotool search --name "^Quorvel Vorlo EQ$" >/dev/null 2>&1; then
        sleep 2
        if kill -0 "$pid" 2>/dev/null; then
            echo "window shown and program running"
            exit 0
        fi
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done

echo "the standalone program did not show its window or stopped early:"
cat "$home/out.log"
exit 1
