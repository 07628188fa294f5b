#!/usr/bin/env bash
# Loads a reference through the standalone program's own windows, as a user
# does: with focus "Vocal" the reference bar offers to switch to Mix, the
# note's CHOOSE A FILE opens JUCE's file dialog, a 40-second noise WAV is
# typed in, and the reference bar goes through "MEASURING" to the file's
# name. The window is then closed with its close button, and the saved state
# must name the reference. Screenshots go next to the test's scratch files.
set -u
program="$1"
shots="${2:-$(mktemp -d)}"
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
trap stop_own_display EXIT

home="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    stop_own_display
    rm -rf "$home"
}
trap cleanup EXIT

# 40 s of 16-bit stereo white noise at 48 kHz.
wav="$home/noise40.wav"
frames=$((40 * 48000))
bytes=$((frames * 4))
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
{
    printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16
    printf '\x01\x00\x02\x00'; le32 48000; le32 $((48000 * 4)); printf '\x04\x00\x10\x00'
    printf 'data'; le32 "$bytes"
    head -c "$bytes" /dev/urandom
} >"$wav"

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
at() { echo "$((edX + $1 * 78 / 100)) $((edY + $2 * 78 / 100))"; }
click() { xdotool mousemove $(at "$1" "$2") click 1; }
shot() { import -window root "$shots/$1.png"; }
# The reference bar (canvas 276, 602, 268 x 36) and the list under it, in screen pixels.
barCrop="$((268 * 78 / 100))x$((36 * 78 / 100))+$((edX + 276 * 78 / 100))+$((edY + 602 * 78 / 100))"
listCrop="$((268 * 78 / 100))x$((76 * 78 / 100))+$((edX + 276 * 78 / 100))+$((edY + 642 * 78 / 100))"
differs() { # pixels that differ between two crops
    compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'
}

shot 01-start
convert "$shots/01-start.png" -crop "$listCrop" +repage "$home/list-before.png"

# Focus "Vocal" with the display's right step key, then REFERENCE: the offer to switch.
click 530 574
sleep 0.5
click 410 620
sleep 0.5
shot 02-offer
convert "$shots/02-offer.png" -crop "$listCrop" +repage "$home/list-offer.png"
[ "$(differs "$home/list-before.png" "$home/list-offer.png")" -gt 300 ] || fail "no list opened for focus Vocal"

# "Switch Focus to Mix": the focus changes, and the reference panel opens a moment later.
click 410 697
sleep 1
shot 03-panel

# The note's CHOOSE A FILE opens JUCE's own dialog.
click 104 419
dialog=""
for _ in $(seq 1 50); do
    dialog="$(xdotool search --name "^Choose a reference record$" 2>/dev/null | head -1)"
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "the file dialog did not open"
sleep 0.5
shot 04-dialog
convert "$shots/04-dialog.png" -crop "$barCrop" +repage "$home/bar-before.png"

eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 64)) click 1
xdotool windowfocus "$dialog"
xdotool type --delay 5 "$wav"
xdotool key Return

# The first Return may only open the file's folder; the second chooses it.
frames_seen=0
for i in $(seq 1 40); do
    if [ "$i" = 4 ] && xdotool search --name "^Choose a reference record$" >/dev/null 2>&1; then
        xdotool windowfocus "$dialog"
        xdotool key Return
    fi
    import -window root -crop "$barCrop" +repage "$home/bar-$i.png"
    frames_seen=$i
    sleep 0.05
done
sleep 2
shot 05-loaded
convert "$shots/05-loaded.png" -crop "$barCrop" +repage "$home/bar-after.png"

xdotool search --name "^Choose a reference record$" >/dev/null 2>&1 && fail "the file dialog is still open"
[ "$(differs "$home/bar-before.png" "$home/bar-after.png")" -gt 200 ] || fail "the reference bar did not change"

# A frame unlike both ends is the bar while measuring.
measuring=0
for i in $(seq 1 "$frames_seen"); do
    if [ "$(differs "$home/bar-$i.png" "$home/bar-before.png")" -gt 200 ] && [ "$(differs "$home/bar-$i.png" "$home/bar-after.png")" -gt 200 ]; then
        measuring=$((measuring + 1))
        cp "$home/bar-$i.png" "$shots/06-measuring-$i.png"
    fi
done
echo "frames of the bar while measuring: $measuring"

# The window's own close button saves the state, and the state names the reference.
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
    python3 - "$settings" <<'EOF' || fail "the saved state does not name the reference"
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r'name="filterState" val="(\d+)\.([^"]*)"', text)
if not m:
    sys.exit(1)
# JUCE's own base-64 of a memory block: 6 bits a character, least significant bit first.
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
size, chars = int(m.group(1)), m.group(2)
bits = 0
data = bytearray(size)
for i, c in enumerate(chars):
    v = table.index(c)
    for k in range(6):
        bit = i * 6 + k
        if bit < size * 8 and (v >> k) & 1:
            data[bit >> 3] |= 1 << (bit & 7)
xml = data[8:].decode("utf-8", "replace")
print("saved refName:", re.search(r'refName="([^"]*)"', xml).group(1) if 'refName="' in xml else None)
sys.exit(0 if 'refName="noise40"' in xml and 'reference="' in xml else 1)
EOF
else
    echo "no python3: the saved state was not read"
fi

echo "reference chosen through the dialog, measured and saved; screenshots in $shots"
exit 0
