#!/usr/bin/env bash
# Starts the standalone program on the current display with a fresh settings
# folder and checks its window: the product's own editor at 780 x 562, a
# knob drag that Ctrl+Z takes back, a resize through the editor's corner to
# 1000 wide, and a restart that opens at 1000 x 720 again. Screenshots are
# kept in the folder given as the second argument.
set -u
program="$1"
shots="${2:-$(mktemp -d)}"

source "$(dirname "${BASH_SOURCE[0]}")/standalone_session.sh"
start_session

for tool in xdotool import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is missing (apt-get install xdotool imagemagick): skipped"
        exit 77
    fi
done

# ImageMagick's own convert and compare (a different convert may come first on PATH).
magick_tool() {
    if [ -x "/usr/bin/$1" ]; then echo "/usr/bin/$1"; else command -v "$1"; fi
}
convert_tool="$(magick_tool convert)"
compare_tool="$(magick_tool compare)"

shoot() {
    import -window root "$home/root.png" && "$convert_tool" "$home/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/$1.png"
}

# The colour of a window pixel as six hex digits.
pixel() {
    "$convert_tool" "$shots/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

# Pixels that differ by more than 2 %: a partial repaint of the scaled canvas
# may move an antialiased edge pixel by a few steps.
differing_pixels() {
    "$compare_tool" -fuzz 2% -metric AE "$shots/$1.png" "$shots/$2.png" null: 2>&1 | cut -d' ' -f1
}

# The window's frame (title bar, the standalone's notice) is the same on every run.
border=4

#-------------------------------------------------------------------------------
open_program_window 2 # the staged start-up brings the console back over a few ticks
kill -0 "$pid" 2>/dev/null || fail "the program stopped"
[ "$((WIDTH - 2 * border))" -eq 780 ] || fail "the fresh editor is $((WIDTH - 2 * border)) wide, not 780"
chrome=$((HEIGHT - 562))
editorTop=$((HEIGHT - border - 562))
shoot fresh_780

# The canvas's own background (under its faint grain), not the generic editor's grey.
colour="$(pixel fresh_780 $((border + 8)) $((editorTop + 8)))"
near() { local d=$(($1 - $2)); [ "${d#-}" -le 8 ]; }
near "$((16#${colour:0:2}))" $((16#4c)) && near "$((16#${colour:2:2}))" $((16#62)) && near "$((16#${colour:4:2}))" $((16#66)) \
    || fail "the editor's top-left is $colour, not the console's background 4C6266"
echo "fresh window: 780 x 562 editor of its own look"

# Drag the input knob up, then Ctrl+Z: the knob is back where it was.
knobX=$((X + border + 64 * 780 / 1000))
knobY=$((Y + editorTop + 604 * 780 / 1000))
awayX=$((X + border + 400 * 780 / 1000))
awayY=$((Y + editorTop + 520 * 780 / 1000))
xdotool mousemove "$awayX" "$awayY" sleep 0.3
shoot before_drag
xdotool mousemove "$knobX" "$knobY" sleep 0.2 mousedown 1 sleep 0.2 mousemove "$knobX" $((knobY - 20)) sleep 0.2 \
    mousemove "$knobX" $((knobY - 60)) sleep 0.2 mouseup 1 sleep 0.2 mousemove "$awayX" "$awayY" sleep 1.5
shoot after_drag
[ "$(differing_pixels before_drag after_drag)" -gt 0 ] || fail "the knob drag changed nothing"
xdotool windowfocus "$window" sleep 0.2 key ctrl+z sleep 1.5
shoot after_undo
left="$(differing_pixels before_drag after_undo)"
[ "$left" -eq 0 ] || fail "after Ctrl+Z $left pixels still differ from before the drag"
echo "knob drag undone by Ctrl+Z"

# Resize through the editor's corner; the constrainer keeps the 1000 : 720 shape.
cornerX=$((X + WIDTH - border - 3))
cornerY=$((Y + HEIGHT - border - 3))
xdotool mousemove "$cornerX" "$cornerY" sleep 0.3 mousedown 1 sleep 0.2 mousemove $((cornerX + 60)) $((cornerY + 40)) sleep 0.2 \
    mousemove $((cornerX + 220)) $((cornerY + 158)) sleep 0.3 mouseup 1 sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$((WIDTH - 2 * border))" -eq 1000 ] || fail "the resized editor is $((WIDTH - 2 * border)) wide, not 1000"
[ "$((HEIGHT - chrome))" -eq 720 ] || fail "the resized editor is $((HEIGHT - chrome)) high, not 720"
shoot resized_1000

# The close button saves the state, with the editor's width in it.
xdotool mousemove $((X + WIDTH - 20)) $((Y + 16)) sleep 0.3 click 1
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the close button did not end the program"
wait "$pid" 2>/dev/null
pid=""

#-------------------------------------------------------------------------------
open_program_window 2
[ "$((WIDTH - 2 * border))" -eq 1000 ] || fail "the restarted editor is $((WIDTH - 2 * border)) wide, not 1000"
[ "$((HEIGHT - chrome))" -eq 720 ] || fail "the restarted editor is $((HEIGHT - chrome)) high, not 720"
shoot restarted_1000
echo "restart opens 1000 x 720; screenshots in $shots"
exit 0
