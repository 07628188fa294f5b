# Sourced by the window tests. They photograph the screen, so they take a
# display of their own: windows that other tests open on the shared one could
# otherwise cover what they check. Without Xvfb they use the display given.
own_display_pid=""

start_own_display() {
    if command -v Xvfb >/dev/null 2>&1; then
        local number_file
        number_file="$(mktemp)"
        Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
        own_display_pid=$!
        for _ in $(seq 1 50); do
            [ -s "$number_file" ] && break
            sleep 0.1
        done
        if [ -s "$number_file" ]; then
            export DISPLAY=":$(head -n 1 "$number_file")"
            rm -f "$number_file"
            return
        fi
        kill "$own_display_pid" 2>/dev/null
        own_display_pid=""
        rm -f "$number_file"
    fi

    if [ -z "${DISPLAY:-}" ]; then
        echo "no display: skipped"
        exit 77
    fi
}

stop_own_display() {
    if [ -n "$own_display_pid" ]; then
        kill "$own_display_pid" 2>/dev/null
        wait "$own_display_pid" 2>/dev/null
    fi
    return 0
}
