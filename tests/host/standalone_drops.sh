#!/usr/bin/env bash
# Drops files on the standalone program's window with a real XDND drag source,
# as a file manager does, all onto the same spot of the graph: a text file
# (refused), then a WAV (loaded), then two files at once (refused), a folder
# named like a WAV (the loader's "couldn't find that file"), and a second WAV
# (loaded). The reference bar must change after every drop that is taken, and
# the window's close button must save the last reference. Screenshots go next
# to the test's scratch files.
set -u
program="$1"
dropper="$2"
shots="${3:-$(mktemp -d)}"
mkdir -p "$shots"

fail() {
    echo "FAIL: $*"
    echo "screenshots in $shots"
    exit 1
}

for tool in xdotool import convert compare; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

source "$(dirname "${BASH_SOURCE[0]}")/own_display.sh"
start_own_display

home="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    stop_own_display
    rm -rf "$home"
}
trap cleanup EXIT

# 40 s of 16-bit stereo white noise at 48 kHz.
make_wav() {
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

files="$home/files"
mkdir -p "$files/folder.wav"
make_wav "$files/first record.wav"
make_wav "$files/second.wav"
echo "not audio" >"$files/notes.txt"

HOME="$home" "$program" >"$home/out.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 100); do
    window="$(xdotool search --name "^Quorvel Vorlo EQ$" 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program stopped: $(cat "$home/out.log")"
    sleep 0.1
done
[ -n "$window" ] || fail "no window"
sleep 3 # the staged start-up

eval "$(xdotool getwindowgeometry --shell "$window")"
# The editor sits at the bottom centre of the window at its default 780 x 562.
edX=$((X + (WIDTH - 780) / 2))
edY=$((Y + HEIGHT - (WIDTH - 780) / 2 - 562))
graphX=$((edX + 270 * 78 / 100))
graphY=$((edY + 120 * 78 / 100))
barCrop="$((268 * 78 / 100))x$((36 * 78 / 100))+$((edX + 276 * 78 / 100))+$((edY + 602 * 78 / 100))"
differs() { # pixels that differ between two crops
    compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'
}
bar() { import -window root -crop "$barCrop" +repage "$home/bar-$1.png"; import -window root "$shots/$1.png"; }
drop() {
    timeout 30 "$dropper" "$graphX" "$graphY" "$@" || fail "the drag source got no answer for $*"
}
# Waits (bounded) until the bar differs from an earlier picture of it.
bar_changes_from() {
    for _ in $(seq 1 60); do
        import -window root -crop "$barCrop" +repage "$home/bar-now.png"
        [ "$(differs "$home/bar-$1.png" "$home/bar-now.png")" -gt 150 ] && return 0
        sleep 0.1
    done
    return 1
}

bar 01-start

drop "$files/notes.txt"
sleep 1
bar 02-text-refused
[ "$(differs "$home/bar-01-start.png" "$home/bar-02-text-refused.png")" -lt 150 ] || fail "a text file changed the reference bar"

drop "$files/first record.wav"
bar_changes_from 02-text-refused || fail "the WAV dropped after a refused drop was not loaded"
sleep 2
bar 03-first-loaded

drop "$files/first record.wav" "$files/second.wav"
sleep 1
bar 04-two-refused
[ "$(differs "$home/bar-03-first-loaded.png" "$home/bar-04-two-refused.png")" -lt 150 ] || fail "two files changed the reference bar"

drop "$files/folder.wav"
bar_changes_from 04-two-refused || fail "a folder named like a WAV said nothing"
sleep 0.5
bar 05-folder-refused

drop "$files/second.wav"
bar_changes_from 05-folder-refused || fail "the WAV dropped after the folder was not loaded"
sleep 3
bar 06-second-loaded

# The window's own close button saves the state, and the state names the last reference.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH - 21)) $((Y + 16)) click 1
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the close button did not end the program"
pid=""

settings="$(find "$home" -name '*.settings' | head -1)"
[ -n "$settings" ] || fail "no settings saved"

if command -v python3 >/dev/null; then
    python3 - "$settings" <<'EOF' || fail "the saved state does not name the second reference"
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
sys.exit(0 if 'refName="second"' in xml else 1)
EOF
else
    echo "no python3: the saved state was not read"
fi

echo "every drop reached the window; screenshots in $shots"
exit 0
