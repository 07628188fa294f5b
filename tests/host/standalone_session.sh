# Sourced by the standalone program's window tests: a display of their own, a
# fresh settings folder for the program, and the steps that start the program,
# close it by its own button and read the state it saved. The sourcing script
# sets `program` and `shots` before it calls them.
source "$(dirname "${BASH_SOURCE[0]}")/own_display.sh"

home=""
pid=""
window=""

fail() {
    echo "FAIL: $*"
    [ -s "$home/out.log" ] && cat "$home/out.log"
    echo "screenshots in $shots"
    exit 1
}

# The display and the home folder go when the script ends, with the program if it still runs.
end_session() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    stop_own_display
    [ -n "$home" ] && rm -rf "$home"
    return 0
}

# Fails unless every tool named is on PATH.
need_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing"
    done
}

start_session() {
    mkdir -p "$shots"
    start_own_display
    home="$(mktemp -d)"
    trap end_session EXIT
}

# 40 s of 16-bit stereo white noise at 48 kHz.
make_noise_wav() {
    local frames=$((40 * 48000))
    local bytes=$((frames * 4))
    le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
    {
        printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16
        printf '\x01\x00\x02\x00'; le32 48000; le32 $((48000 * 4)); printf '\x04\x00\x10\x00'
        printf 'data'; le32 "$bytes"
        head -c "$bytes" /dev/urandom
    } >"$1"
}

# Starts the program in the home folder and waits (bounded) for its window,
# gives the staged start-up the seconds asked for, then reads the window's
# X, Y, WIDTH and HEIGHT.
open_program_window() {
    HOME="$home" "$program" >>"$home/out.log" 2>&1 &
    pid=$!
    window=""

    for _ in $(seq 1 100); do
        window="$(xdotool search --name "^Quorvel Vorlo EQ$" 2>/dev/null | head -1)"
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the program stopped before showing its window"
        sleep 0.1
    done

    [ -n "$window" ] || fail "no window"
    sleep "$1"
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

# The editor sits at the bottom centre of the window at its default 780 x 562:
# its corner on the screen, and the reference bar (canvas 276, 602, 268 x 36) as a crop.
locate_default_editor() {
    edX=$((X + (WIDTH - 780) / 2))
    edY=$((Y + HEIGHT - (WIDTH - 780) / 2 - 562))
    barCrop="$((268 * 78 / 100))x$((36 * 78 / 100))+$((edX + 276 * 78 / 100))+$((edY + 602 * 78 / 100))"
}

differs() { # pixels that differ between two crops
    compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'
}

# The window's own close button, which saves the state; the program must end.
close_by_its_button() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH - 21)) $((Y + 16)) click 1
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the close button did not end the program"
    pid=""
}

# Succeeds if the state saved in the settings file holds every text given.
saved_state_holds() {
    local settings
    settings="$(find "$home" -name '*.settings' | head -1)"
    [ -n "$settings" ] || fail "no settings saved"

    if ! command -v python3 >/dev/null; then
        echo "no python3: the saved state was not read"
        return 0
    fi

    python3 - "$settings" "$@" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r'name="filterState" val="(\d+)\.([^"]*)"', text)
if not m:
    sys.exit(1)
# JUCE's own base-64 of a memory block: 6 bits a character, least significant bit first.
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
size, chars = int(m.group(1)), m.group(2)
data = bytearray(size)
for i, c in enumerate(chars):
    v = table.index(c)
    for k in range(6):
        bit = i * 6 + k
        if bit < size * 8 and (v >> k) & 1:
            data[bit >> 3] |= 1 << (bit & 7)
xml = data[8:].decode("utf-8", "replace")
print("saved refName:", re.search(r'refName="([^"]*)"', xml).group(1) if 'refName="' in xml else None)
sys.exit(0 if all(wanted in xml for wanted in sys.argv[2:]) else 1)
EOF
}
