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

source "$(dirname "${BASH_SOURCE[0]}")/standalone_session.sh"
need_tools xdotool import convert compare
start_session

files="$home/files"
mkdir -p "$files/folder.wav"
make_noise_wav "$files/first record.wav"
make_noise_wav "$files/second.wav"
echo "not audio" >"$files/notes.txt"

open_program_window 3 # the staged start-up
locate_default_editor
graphX=$((edX + 270 * 78 / 100))
graphY=$((edY + 120 * 78 / 100))
bar() { import -window root -crop "$barCrop" +repage "$home/bar-$1.png"; import -window root "$shots/$1.png"; }
drop() {
    timeout 90 "$dropper" "$graphX" "$graphY" "$@" || fail "the drag source got no answer for $*"
}
# Waits (bounded) until the bar differs from an earlier picture of it.
bar_changes_from() {
    for _ in $(seq 1 300); do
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
close_by_its_button
saved_state_holds 'refName="second"' || fail "the saved state does not name the second reference"

echo "every drop reached the window; screenshots in $shots"
exit 0
