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

source "$(dirname "${BASH_SOURCE[0]}")/standalone_session.sh"
need_tools xdotool import convert compare
start_session

wav="$home/noise40.wav"
make_noise_wav "$wav"

open_program_window 3 # the staged start-up
locate_default_editor
at() { echo "$((edX + $1 * 78 / 100)) $((edY + $2 * 78 / 100))"; }
click() { xdotool mousemove $(at "$1" "$2") click 1; }
shot() { import -window root "$shots/$1.png"; }
# The list under the reference bar, in screen pixels.
listCrop="$((268 * 78 / 100))x$((76 * 78 / 100))+$((edX + 276 * 78 / 100))+$((edY + 642 * 78 / 100))"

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
close_by_its_button
saved_state_holds 'refName="noise40"' 'reference="' || fail "the saved state does not name the reference"

echo "reference chosen through the dialog, measured and saved; screenshots in $shots"
exit 0
