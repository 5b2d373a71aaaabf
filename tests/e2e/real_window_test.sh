#!/usr/bin/env bash
# The built program in a real X window, used the way a user uses it: an Xvfb
# screen of its own, with or without a window manager (openbox), the real
# pointer moved and the keys typed by xdotool at a person's pace, and the
# screen read back with ImageMagick. Every expected colour comes from the
# picture and colour map files themselves, never from the program.
#
# Usage: real_window_test.sh PROGRAM CLOSE_WINDOW ASSETS_DIR OUTPUT_DIR BUILD_DIR bare|openbox [PACKAGE_ROOT]
# BUILD_DIR is the build tree the program comes from: the program is also
# installed from it into a scratch prefix and started as its desktop entry
# starts it. PACKAGE_ROOT, when given, is the Debian package unpacked into a
# scratch root, whose program is started the same way. Prints a PASS or FAIL
# line per check and exits 1 if any failed.
# Leaves the screenshot of the tool in use in OUTPUT_DIR/screenshot.png.
set -euo pipefail

if [ $# -lt 6 ] || [ $# -gt 7 ] || { [ "$6" != bare ] && [ "$6" != openbox ]; }; then
  echo "usage: $0 PROGRAM CLOSE_WINDOW ASSETS_DIR OUTPUT_DIR BUILD_DIR bare|openbox [PACKAGE_ROOT]" >&2
  exit 2
fi
program=$(realpath "$1")
close_window=$(realpath "$2")
assets=$(realpath "$3")
mkdir -p "$4"
output=$(realpath "$4")
build=$(realpath "$5")
mode=$6
package_root=${7:+$(realpath "$7")}
rm -f "$output"/failed-*.png

cmake=${CMAKE:-cmake}
tools=(Xvfb xdotool xwininfo xprop import convert compare "$cmake")
[ "$mode" = openbox ] && tools+=(openbox)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (scripts/setup.sh installs it)"
    exit 1
  fi
done

# Numbers and the program's decimal point alike, whatever the caller's locale.
export LC_ALL=C

# Room for the window at a scale factor of 2, with a frame.
readonly screen_width=1920 screen_height=1200
# The window, in client pixels.
readonly window_width=655 window_height=256
readonly picture_left=8 picture_top=8 picture_width=320 picture_height=240
readonly control_width=324 # 4 columns past the built-in picture
readonly panel_left=352 panel_top=8 panel_width=295 panel_height=150
readonly button_left=352 button_top=172 button_width=129 button_height=39
# The readout panel, in panel pixels. The bar's top is the labels' text height
# (18 for DejaVu Sans at 11 points) + 9.
readonly bar_left=8 bar_top=27 sampled_column=1 marker_overhang=2
readonly real_swatch=42 nearest_swatch=156 swatch_top=27 swatch_size=95
readonly text_left=42 text_width=249 text_height=18 titles_top=5 estimate_top=127
# The scale factor the program runs at; the scaled-screen checks change it.
factor=1
# How long a repaint may take to show before a check fails, and how long to
# wait before checking that something did not change (no poll can show that).
readonly repaint_timeout=10 settle=0.5

work=$(mktemp -d)
xvfb_pid=
wm_pid=
program_pid=
cleanup() {
  local pid
  for pid in "$program_pid" "$wm_pid" "$xvfb_pid"; do
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/checks.sh"
# Ends the run at a failure that leaves nothing further to check.
give_up() {
  fail "$@"
  if [ -s "$work/program.log" ]; then sed 's/^/  program: /' "$work/program.log"; fi
  echo "RealWindow ($mode): $checks checks, $failures failed"
  exit 1
}

# Runs "$@" until it succeeds; fails after SECONDS.
poll() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# --- The X server -----------------------------------------------------------

# Xvfb writes its display number to the displayfd once it takes clients, and
# quits when another server holds the number, so a race for a number is lost
# cleanly and the next one is tried.
xvfb_answered() { ! kill -0 "$xvfb_pid" 2>/dev/null || [ -s "$work/displayfd" ]; }
start_xvfb() {
  local number
  for ((number = 90; number < 200; number++)); do
    if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then continue; fi
    : >"$work/displayfd"
    Xvfb ":$number" -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp \
      -displayfd 3 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if poll 20 xvfb_answered && kill -0 "$xvfb_pid" 2>/dev/null &&
      [ "$(cat "$work/displayfd")" = "$number" ]; then
      export DISPLAY=":$number"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  return 1
}

start_xvfb || give_up "an Xvfb server starts on a free display ($(cat "$work/xvfb.log" 2>/dev/null))"
pass "Xvfb answers on display $DISPLAY"

# A window manager that supports the desktop's conventions announces itself
# on the root window once it manages windows.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if [ "$mode" = openbox ]; then
  # Its own configuration folder: nothing of the caller's desktop applies.
  mkdir -m 700 "$work/config"
  XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  poll 20 wm_running || give_up "openbox manages the screen ($(cat "$work/openbox.log"))"
  pass "openbox manages the screen"
fi
# Where the pointer starts matters: under it, the window would get a move as
# soon as it appears.
xdotool mousemove 10 10

# --- What the pictures say --------------------------------------------------

# Hex colours RRGGBB of the points "X,Y" of an image file, in order.
pixels() {
  local file=$1 format="" point
  shift
  for point; do format+="%[hex:p{$point}] "; done
  local colour
  for colour in $(convert "$file" -format "$format" info:); do echo "${colour:0:6}"; done
}

map=$assets/ColorMap.bmp
sample=$assets/SourceImage.bmp
# The picture the window shows.
shown=$sample
read -r map_width map_height < <(convert "$map" -format '%w %h\n' info:)
column=()
for ((row = 0; row < map_height; row++)); do column+=("$sampled_column,$row"); done
mapfile -t scale < <(pixels "$map" "${column[@]}")
[ "${#scale[@]}" -eq "$map_height" ] || give_up "the colour map gives $map_height rows"

# The row a colour matches: least squared distance, the first of equals.
nearest_row() {
  local colour=$1 best=16777216 result=0 row entry d r g b
  for ((row = 0; row < ${#scale[@]}; row++)); do
    entry=${scale[row]}
    r=$((16#${colour:0:2} - 16#${entry:0:2}))
    g=$((16#${colour:2:2} - 16#${entry:2:2}))
    b=$((16#${colour:4:2} - 16#${entry:4:2}))
    d=$((r * r + g * g + b * b))
    if [ "$d" -lt "$best" ]; then
      best=$d
      result=$row
    fi
  done
  echo "$result"
}

# --- The program and its window ---------------------------------------------

# Qt wants a private runtime folder; without one it makes its own in /tmp.
mkdir -m 700 "$work/runtime"

# A zombie still answers kill -0.
program_gone() {
  ! kill -0 "$program_pid" 2>/dev/null ||
    [ "$(cut -d' ' -f3 "/proc/$program_pid/stat" 2>/dev/null)" = Z ]
}
window=
window_found() {
  window=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || program_gone
}
# The program's windows on the screen, the main window among them: its
# dialogs, message boxes and popups (a completion list) too.
program_windows() { xdotool search --onlyvisible --class '^thermal-reader$' 2>/dev/null || true; }
other_windows() { program_windows | grep -vx "$window" || true; }
no_other_window() { [ -z "$(other_windows)" ]; }
other_window_shows() { [ -n "$(other_windows)" ]; }
program_shows() { [ -n "$(program_windows)" ] || program_gone; }

# The client area's place and size from the X server itself: under a window
# manager the client lies inside a frame, and its position relative to the
# frame says nothing about the screen.
win_x= win_y= win_w= win_h=
read_window_place() {
  local info
  info=$(xwininfo -id "$window")
  win_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  win_y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  win_w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  win_h=$(sed -n 's/^ *Height: *//p' <<<"$info")
}
# The frame a window manager put around the window: left, right, top, bottom.
frame=(0 0 0 0)
read_frame() {
  local values
  values=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,)
  if [ -n "$values" ]; then read -ra frame <<<"$values"; else frame=(0 0 0 0); fi
}
frame_known() {
  read_frame
  [ "${frame[2]}" -gt 0 ]
}

# Starts "$@" in FOLDER with the environment of a desktop session and awaits
# its window; checks that the window, with any frame, is centred on the
# screen and stays where it first showed.
start_program() { # FOLDER COMMAND...
  local folder=$1
  shift
  (cd "$folder" && exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" "$@") \
    >"$work/program.log" 2>&1 &
  program_pid=$!
  # A failure at start-up is reported before the window shows.
  poll 30 program_shows || give_up "the program shows a window"
  if window_found && [ -n "$window" ]; then
    pass "the program starts without a failure report"
  else
    fail "the program starts without a failure report, seen a window titled \"$(xdotool getwindowname "$(program_windows | head -n 1)")\""
    xdotool key Return
  fi
  poll 30 window_found && [ -n "$window" ] || give_up "a visible window titled \"Form1\" appears"
  read_window_place
  local first="$win_x,$win_y"
  pass "a visible window titled \"Form1\" appears, at ($first)"
  if [ "$mode" = openbox ]; then
    poll 10 frame_known || fail "openbox puts a frame around the window"
  fi
  read_frame
  # Centred to within the rounding of a half pixel where there is no frame,
  # half a logical one at a scale factor (the window's place is in logical
  # pixels), and of the window manager's frame to within 2 pixels.
  local tolerance outer_w outer_h frame_x frame_y
  tolerance=$(awk -v f="$factor" 'BEGIN { t = int(f); if (t < f) t++; print t }') # doubled, as the offsets below
  [ "$mode" = openbox ] && tolerance=4
  outer_w=$((win_w + frame[0] + frame[1]))
  outer_h=$((win_h + frame[2] + frame[3]))
  frame_x=$((win_x - frame[0]))
  frame_y=$((win_y - frame[2]))
  local off_x=$((2 * frame_x - (screen_width - outer_w))) off_y=$((2 * frame_y - (screen_height - outer_h)))
  if [ "${off_x#-}" -le "$tolerance" ] && [ "${off_y#-}" -le "$tolerance" ]; then
    pass "the window's ${outer_w}x${outer_h} frame is centred on the screen at ($frame_x,$frame_y)"
  else
    fail "the window's ${outer_w}x${outer_h} frame is centred on the screen, seen at ($frame_x,$frame_y)"
  fi
  sleep "$settle"
  read_window_place
  if [ "$win_x,$win_y" = "$first" ]; then
    pass "the window stays where it first showed"
  else
    fail "the window stays where it first showed, ($first), seen moved to ($win_x,$win_y)"
  fi
}

# Closes the window as its close button does and awaits the program's end.
close_program() {
  if "$close_window" "$window"; then
    pass "the window takes a close request"
    if poll 20 program_gone; then
      local status=0
      wait "$program_pid" || status=$?
      program_pid=
      if [ "$status" -eq 0 ]; then pass "the program ends with exit code 0"; else fail "the program ends with exit code 0, seen $status"; fi
    else
      fail "the program ends within 20 s of the close request"
    fi
  else
    fail "the window takes a close request"
  fi
  if [ "$failures" -ne 0 ] && [ -s "$work/program.log" ]; then sed 's/^/  program: /' "$work/program.log"; fi
}

mkdir "$work/run"
cp "$map" "$work/run/d:\\ColorMap.bmp"
start_program "$work/run" "$program"
if [ "${win_w}x${win_h}" = "${window_width}x${window_height}" ]; then
  pass "the window is ${window_width}x${window_height}"
else
  fail "the window is ${window_width}x${window_height}, seen ${win_w}x${win_h}"
fi

# --- Looking at the screen --------------------------------------------------

shot=$work/shot.png
client() { echo "$((win_x + $1)),$((win_y + $2))"; }
panel() { client $((panel_left + $1)) $((panel_top + $2)); }

# What the screen must show, as "WHAT=WANT" items: a screen point "X,Y" and
# its colour, "ink@X,Y,W,H" and yes or no (any pixel not black in the
# rectangle), "bar" or "picture" and "same" (that area equals its file).
expected=()
bar_colour() { # ROW: the bar's colour on that row, black above and below it
  if [ "$1" -ge 0 ] && [ "$1" -lt "$map_height" ]; then echo "${scale[$1]}"; else echo 000000; fi
}
texts() { # yes or no: the titles and the estimate line
  expected+=("ink@$(panel $text_left $titles_top),$text_width,$text_height=$1"
    "ink@$(panel $text_left $estimate_top),$text_width,$text_height=$1")
}
swatch() { # LEFT COLOUR: a swatch's inside (corners and centre) and white outline
  local left=$1 colour=$2 last=$((swatch_size - 1)) middle=$((swatch_size / 2))
  expected+=("$(panel $((left + 1)) $((swatch_top + 1)))=$colour"
    "$(panel $((left + middle)) $((swatch_top + middle)))=$colour"
    "$(panel $((left + last - 1)) $((swatch_top + last - 1)))=$colour"
    "$(panel "$left" $((swatch_top + middle)))=FFFFFF"
    "$(panel $((left + last)) $((swatch_top + middle)))=FFFFFF"
    "$(panel $((left + middle)) "$swatch_top")=FFFFFF"
    "$(panel $((left + middle)) $((swatch_top + last)))=FFFFFF")
}
expect_reading() { # ROW REAL-COLOUR
  local row=$1 y=$((bar_top + $1)) column=$((bar_left + sampled_column))
  local first=$((bar_left - marker_overhang)) last=$((bar_left + map_width + marker_overhang - 1))
  expected=("$(panel "$first" "$y")=FFFFFF" "$(panel "$column" "$y")=FFFFFF"
    "$(panel "$last" "$y")=FFFFFF"
    "$(panel $((first - 1)) "$y")=000000" "$(panel $((last + 1)) "$y")=000000"
    "$(panel "$first" $((y - 1)))=000000" "$(panel "$first" $((y + 1)))=000000"
    "$(panel "$column" $((y - 1)))=$(bar_colour $((row - 1)))"
    "$(panel "$column" $((y + 1)))=$(bar_colour $((row + 1)))")
  swatch "$real_swatch" "$2"
  swatch "$nearest_swatch" "${scale[row]}"
  texts yes
}
expect_no_reading() { # ROW of the reading that went
  local y=$((bar_top + $1)) last=$((bar_left + map_width + marker_overhang - 1))
  expected=(bar=same "$(panel $((bar_left - marker_overhang)) "$y")=000000"
    "$(panel "$last" "$y")=000000")
  local left
  for left in "$real_swatch" "$nearest_swatch"; do
    expected+=("$(panel $((left + swatch_size / 2)) $((swatch_top + swatch_size / 2)))=000000"
      "$(panel "$left" $((swatch_top + swatch_size / 2)))=000000")
  done
  texts no
}

# Compares the screen with "expected"; lists what differs in "differences".
differences=()
screen_matches() {
  import -window root "$shot"
  differences=()
  local item points=() wants=() seen=() i what want got
  for item in "${expected[@]}"; do
    what=${item%=*}
    want=${item##*=}
    case $what in
      ink@*)
        local box=${what#ink@} x y w h
        IFS=, read -r x y w h <<<"$box"
        got=no
        [ "$(convert "$shot" -crop "${w}x${h}+$x+$y" +repage -format '%[max]' info:)" = 0 ] || got=yes
        [ "$got" = "$want" ] || differences+=("ink in ${w}x${h} at screen ($x,$y): want $want, got $got")
        ;;
      bar | picture)
        local file=$map left=$((panel_left + bar_left)) top=$((panel_top + bar_top))
        local size="${map_width}x${map_height}"
        if [ "$what" = picture ]; then
          file=$shown left=$picture_left top=$picture_top size="${picture_width}x${picture_height}"
        fi
        got=$(convert "$shot" -crop "$size+$((win_x + left))+$((win_y + top))" +repage png:- |
          compare -metric AE - "$file" null: 2>&1 || true)
        [ "$got" = 0 ] || differences+=("$what differs from $(basename "$file") in $got pixels")
        ;;
      *)
        points+=("$what")
        wants+=("$want")
        ;;
    esac
  done
  mapfile -t seen < <(pixels "$shot" "${points[@]}")
  for i in "${!points[@]}"; do
    if [ "${seen[i]:-}" != "${wants[i]}" ]; then
      differences+=("screen (${points[i]}): want ${wants[i]}, got ${seen[i]:-nothing}")
    fi
  done
  [ ${#differences[@]} -eq 0 ]
}
report() { # DESCRIPTION: after a poll or a single look at the screen
  if [ ${#differences[@]} -eq 0 ]; then
    pass "$1"
  else
    fail "$1"
    printf '  %s\n' "${differences[@]}"
    cp "$shot" "$output/failed-$checks.png"
    echo "  screen: $output/failed-$checks.png"
  fi
}
# A change must show within the timeout.
await() {
  poll "$repaint_timeout" screen_matches || true
  report "$1"
}
# An absence of change can only be seen after a while.
still() {
  sleep "$settle"
  screen_matches || true
  report "$1"
}

move_to() { xdotool mousemove "${1%,*}" "${1#*,}"; }
picture_point() { client $((picture_left + $1)) $((picture_top + $2)); }
# Places off the picture, as screen points.
gap=$(client $((picture_left + control_width + (panel_left - picture_left - control_width) / 2)) 100)
on_panel=$(panel $((panel_width / 2)) $((panel_height / 2)))
on_panel_again=$(panel $((panel_width / 2 + 5)) $((panel_height / 2 + 4)))
on_button=$(client $((button_left + button_width / 2)) $((button_top + button_height / 2)))
off_window=10,10

# --- Before any move --------------------------------------------------------

expect_no_reading 0
expected+=(picture=same)
for ((x = picture_width; x < control_width; x++)); do
  expected+=("$(picture_point "$x" 0)=000000" "$(picture_point "$x" $((picture_height - 1)))=000000")
done
await "the window shows the sample picture unscaled, black past it, and no reading"

# --- Readings ---------------------------------------------------------------

# name|picture x|y|the row it must give where the picture itself fixes it
probes=(
  "face|150|150|-"
  "bar's top row|298|79|0"
  "wall|60|60|-"
  "column past the picture|321|100|-"
  "bar's bottom row|298|174|$((map_height - 1))"
)
declare -A probe_point probe_colour probe_row
probe_names=()
for probe in "${probes[@]}"; do
  IFS='|' read -r name x y fixed <<<"$probe"
  probe_names+=("$name")
  probe_point[$name]=$(picture_point "$x" "$y")
  if [ "$x" -lt "$picture_width" ] && [ "$y" -lt "$picture_height" ]; then
    colour=$(pixels "$sample" "$x,$y")
    probe_colour[$name]=$colour
    probe_row[$name]=$(nearest_row "$colour")
    if [ "${scale[${probe_row[$name]}]}" = "$colour" ]; then
      pass "the $name pixel ($x,$y) $colour is bar row ${probe_row[$name]}"
    else
      fail "the $name pixel ($x,$y) $colour is one of the bar's colours"
    fi
  else
    # Outside the picture the program reads the invalid colour, which draws
    # black and matches as white.
    probe_colour[$name]=000000
    probe_row[$name]=$(nearest_row FFFFFF)
  fi
  if [ "$fixed" != - ] && [ "${probe_row[$name]}" != "$fixed" ]; then
    fail "the $name pixel ($x,$y) gives row $fixed, the colour map says ${probe_row[$name]}"
  fi
done

read_probe() { # NAME [DESCRIPTION]: moves onto it and awaits its reading
  local name=$1
  move_to "${probe_point[$name]}"
  expect_reading "${probe_row[$name]}" "${probe_colour[$name]}"
  await "${2:-over the $name: marker on row ${probe_row[$name]}, swatches ${probe_colour[$name]} and ${scale[${probe_row[$name]}]}}"
}

for name in "${probe_names[@]}"; do read_probe "$name"; done

read_probe face "over the face for the screenshot"
convert "$shot" -crop "${window_width}x${window_height}+$win_x+$win_y" +repage -strip "$output/screenshot.png"

# --- Leaving the picture ----------------------------------------------------

# Each leave starts from a different reading, so that every change shows.
leaves=(
  "the gap beside the picture|$gap|wall"
  "the panel|$on_panel|face"
  "the button|$on_button|bar's top row"
  "a place off the window|$off_window|bar's bottom row"
)
for leave in "${leaves[@]}"; do
  IFS='|' read -r onto point from <<<"$leave"
  read_probe "$from"
  move_to "$point"
  expect_no_reading "${probe_row[$from]}"
  await "from the $from onto $onto: no marker, swatches or text"
done

# The right and middle buttons do not hold the pointer for the picture.
for button in 3 2; do
  read_probe wall
  xdotool mousedown "$button"
  move_to "$on_panel"
  expect_no_reading "${probe_row[wall]}"
  await "button $button held, from the picture onto the panel: no reading"
  xdotool mouseup "$button"
done

# Qt sends the moves after a press to the control pressed; a right or middle
# button pressed anywhere in the window still lets the picture read.
drags=("3|$on_panel|the panel" "2|$on_button|the \"Open file\" button")
for drag in "${drags[@]}"; do
  IFS='|' read -r button start onto <<<"$drag"
  read_probe wall
  move_to "$start"
  expect_no_reading "${probe_row[wall]}"
  await "onto $onto: no reading"
  xdotool mousedown "$button"
  read_probe face "button $button pressed on $onto and held, onto the face: its reading"
  move_to "$gap"
  expect_no_reading "${probe_row[face]}"
  await "button $button held, onto the gap beside the picture: no reading"
  read_probe "bar's top row" "button $button held, back onto the bar's top row: its reading"
  xdotool mouseup "$button"
  read_probe wall "button $button released over the picture, onto the wall: its reading"
done

# --- Dragging out of the picture --------------------------------------------

# Off the picture the held pointer reads no pixel: black, and the row nearest
# white.
outside="column past the picture"
held_off() { # PLACE DESCRIPTION
  move_to "$1"
  expect_reading "${probe_row[$outside]}" "${probe_colour[$outside]}"
  await "left button held, onto $2: the reading goes on, for no pixel"
}
read_probe face
xdotool mousedown 1
read_probe wall "left button held, over the wall: the readings go on"
held_off "$on_panel" "the panel"
read_probe face "left button held, back over the face: the readings go on"
held_off "$off_window" "a place off the window"
move_to "$on_panel"
xdotool mouseup 1
still "left button held back onto the panel and released there: the reading stays"
move_to "$on_panel_again"
expect_no_reading "${probe_row[$outside]}"
await "the next move over the panel: no reading"

# --- The file dialog --------------------------------------------------------

# Pictures to open, in a folder with a short name: every name is typed.
pics=$work/pics
mkdir "$pics"
convert "$sample" -flip -type TrueColor "BMP3:$pics/flipped.bmp"
convert "$sample" -flop -type TrueColor "BMP3:$pics/mirrored.bmp"
convert "$sample" -quality 95 "$pics/photo.jpg"
typed() { xdotool type --delay 90 "$1"; }
# Waits for a dialog or box to show, or for every one to be gone.
dialog_shows() {
  if poll "$repaint_timeout" other_window_shows; then pass "$1"; else fail "$1"; fi
}
dialog_gone() {
  if poll "$repaint_timeout" no_other_window; then
    pass "$1"
  else
    fail "$1; still shown: $(for w in $(other_windows); do printf '"%s" ' "$(xdotool getwindowname "$w")"; done)"
    # Out of the way for the checks that follow: Escape closes a dialog and
    # a box, and a completion list.
    local tries
    for ((tries = 0; tries < 5; tries++)); do
      no_other_window && break
      xdotool key Escape
      poll 2 no_other_window || true
    done
  fi
}
# Types TEXT into the dialog's name box, takes the name with Return and
# awaits picture NAME in the window.
take() { # TEXT NAME DESCRIPTION
  typed "$1"
  xdotool key Return
  dialog_gone "$3, and no window of the dialog is left"
  shown=$pics/$2
  expected=(picture=same)
  await "the window shows $2"
}
# The reading of point (X, Y) of the shown picture.
expect_reading_at() { # X Y
  local colour
  colour=$(pixels "$shown" "$1,$2")
  expect_reading "$(nearest_row "$colour")" "$colour"
}
at_rest=(60 200) # a point on the wall, where the pointer rests below

# Typing a name that exists in part shows the name box's completion list:
# after the dialog closes, no window of it may be left to hold the pointer.
move_to "$on_button"
xdotool click 1
dialog_shows "a click on \"Open file\" opens the dialog"
typed "$pics/fl"
if poll "$repaint_timeout" eval '[ "$(other_windows | wc -l)" -ge 2 ]'; then
  pass "typing \"$pics/fl\" shows the completion list under the name box"
else
  fail "typing \"$pics/fl\" shows the completion list under the name box"
fi
take "ipped.bmp" flipped.bmp "Return takes the typed name"
move_to "$(picture_point "${at_rest[@]}")"
expect_reading_at "${at_rest[@]}"
await "the very next move over the picture gives its reading"
move_to "$on_button"
xdotool click 1
dialog_shows "the very next click on \"Open file\" opens the dialog"

# The dialog offers the name last chosen, selected: typing replaces it.
take "$pics/mirrored.bmp" mirrored.bmp "a name typed over the offered one is taken as typed"

# A modal window over the window does not move the pointer: with the pointer
# at rest on the picture, the reading stays through the dialog and the
# failure report, whatever they did.
move_to "$(picture_point "${at_rest[@]}")"
expect_reading_at "${at_rest[@]}"
await "the pointer at rest on the picture: its reading"
rest_reading=("${expected[@]}")
rest_row=$(nearest_row "$(pixels "$shown" "${at_rest[0]},${at_rest[1]}")")
xdotool key Return
dialog_shows "Enter on the focused button opens the dialog"
xdotool key Escape
dialog_gone "Escape closes the dialog"
expected=("${rest_reading[@]}" picture=same)
still "the dialog cancelled with the pointer at rest on the picture: the reading stays"

xdotool key Return
dialog_shows "Enter opens the dialog again"
take "$pics/flipped.bmp" flipped.bmp "the dialog takes flipped.bmp again"
expected=("${rest_reading[@]}")
still "a picture chosen with the pointer at rest on the picture: the old reading stays"

xdotool key Return
dialog_shows "Enter opens the dialog for a JPEG picture"
typed "$pics/photo.jpg"
xdotool key Return
dialog_gone "the dialog takes photo.jpg"
expected=("${rest_reading[@]}")
still "the JPEG picture opened: the old reading stays"
xdotool mousemove_relative 1 0
dialog_shows "a move over the JPEG picture brings up the failure report"
xdotool key Return
dialog_gone "Return answers the report"
still "the report answered with the pointer at rest on the picture: the old reading stays, and no report follows"
if no_other_window; then pass "no second report"; else fail "no second report"; dialog_gone "the report closes"; fi
move_to "$gap"
expect_no_reading "$rest_row"
await "off the JPEG picture onto the gap: no reading"

# --- Closing ---------------------------------------------------------------

close_program

# --- Scaled screens -----------------------------------------------------------

# At a scale factor the picture is drawn unscaled in device-independent
# pixels, each picture pixel over several screen pixels, some of them over
# two or one at 1.5. At every screen pixel the reading must be of the picture
# pixel drawn there: the swatch shows the colour read. Every pixel of this
# picture differs from its neighbours, and the picture is small enough to try
# each screen pixel over it.
readonly stripes_width=3 stripes_height=3
convert -size "${stripes_width}x${stripes_height}" xc:black -fill '#FF0000' -draw 'point 0,0' \
  -fill '#00FF00' -draw 'point 1,0' -fill '#0000FF' -draw 'point 2,0' \
  -fill '#FFFF00' -draw 'point 0,1' -fill '#00FFFF' -draw 'point 1,1' \
  -fill '#FF00FF' -draw 'point 2,1' -fill '#804000' -draw 'point 0,2' \
  -fill '#008040' -draw 'point 1,2' -fill '#400080' -draw 'point 2,2' \
  -type TrueColor "BMP3:$pics/stripes.bmp"
# LOGICAL times the factor, in whole screen pixels.
device() { awk -v v="$1" -v f="$factor" 'BEGIN { printf "%d", v * f }'; }
swatch_colour_is() { # COLOUR: the real-colour swatch's middle on the screen
  import -window root "$shot"
  local middle=$((real_swatch + swatch_size / 2))
  seen=$(pixels "$shot" "$((win_x + $(device $((panel_left + middle))))),$((win_y + $(device $((panel_top + swatch_top + middle)))))")
  [ "$seen" = "$1" ]
}
reading_shown() { # yes or no: the estimate line on the screen
  import -window root "$shot"
  local box
  box="$(device $text_width)x$(device $text_height)+$((win_x + $(device $((panel_left + text_left)))))+$((win_y + $(device $((panel_top + estimate_top)))))"
  local got=no
  [ "$(convert "$shot" -crop "$box" +repage -format '%[max]' info:)" = 0 ] || got=yes
  [ "$got" = "$1" ]
}
for factor in 2 1.5; do
  start_program "$work/run" env QT_SCALE_FACTOR="$factor" "$program"
  xdotool mousemove $((win_x + $(device $((button_left + button_width / 2))))) \
    $((win_y + $(device $((button_top + button_height / 2))))) click 1
  dialog_shows "at scale $factor, a click on \"Open file\" opens the dialog"
  typed "$pics/stripes.bmp"
  xdotool key Return
  dialog_gone "at scale $factor, the dialog takes stripes.bmp"
  left=$((win_x + $(device $picture_left)))
  top=$((win_y + $(device $picture_top)))
  shows_stripes() {
    import -window root "$shot"
    [ "$(pixels "$shot" "$left,$top")" = FF0000 ]
  }
  poll "$repaint_timeout" shows_stripes || fail "at scale $factor, the window shows stripes.bmp"
  # The colours drawn, read off the screen once.
  width=$(device $stripes_width)
  height=$(device $stripes_height)
  points=()
  for ((y = 0; y < height; y++)); do
    for ((x = 0; x < width; x++)); do points+=("$((left + x)),$((top + y))"); done
  done
  mapfile -t drawn < <(pixels "$shot" "${points[@]}")
  wrong=()
  for i in "${!points[@]}"; do
    move_to "${points[i]}"
    # The first move of a run does not show a change when it reads what the
    # last one read; each move's reading is awaited only when it differs.
    if ! poll 3 swatch_colour_is "${drawn[i]}"; then
      wrong+=("(${points[i]}) drawn ${drawn[i]}, read $seen")
      [ ${#wrong[@]} -lt 4 ] || break
    fi
  done
  if [ ${#wrong[@]} -eq 0 ]; then
    pass "at scale $factor, each of the ${#points[@]} screen pixels over the picture reads the pixel drawn there"
  else
    fail "at scale $factor, each screen pixel over the picture reads the pixel drawn there"
    printf '  %s\n' "${wrong[@]}"
  fi
  # The last screen pixel of the control, right and bottom, is on it; the
  # next one is off it.
  for edge in "right|$((left + $(device $control_width) - 1)),$((top + 10))|$((left + $(device $control_width))),$((top + 10))" \
    "bottom|$((left + 10)),$((top + $(device $picture_height) - 1))|$((left + 10)),$((top + $(device $picture_height)))"; do
    IFS='|' read -r side last next <<<"$edge"
    move_to "$(picture_point 1 1)" # somewhere else first: a reading to replace
    move_to "$last"
    if poll 3 swatch_colour_is 000000 && reading_shown yes; then
      pass "at scale $factor, the control's last screen pixel at its $side edge reads past the picture"
    else
      fail "at scale $factor, the control's last screen pixel at its $side edge reads past the picture"
    fi
    move_to "$next"
    if poll 3 reading_shown no; then
      pass "at scale $factor, the next screen pixel past its $side edge is off it: no reading"
    else
      fail "at scale $factor, the next screen pixel past its $side edge is off it: no reading"
    fi
  done
  close_program
done

# --- The installed program ----------------------------------------------------

# Installed into a scratch prefix and started as a desktop starts it from its
# menu: the command of the entry's Exec line, in the folder of its Path line,
# whatever folder the desktop itself is in.
factor=1
prefix=$work/prefix
if "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  pass "the program installs into a scratch prefix"
else
  give_up "the program installs into a scratch prefix ($(cat "$work/install.log"))"
fi
entry=$prefix/share/applications/thermal-reader.desktop
entry_value() { [ -f "$entry" ] && sed -n "s/^$1=//p" "$entry" | head -n 1; }
command_line=$(entry_value Exec || true)
start_in=$(entry_value Path || true)
if [ "$start_in" = "$prefix/share/thermal-reader" ]; then
  pass "the desktop entry starts the program in its data folder"
else
  fail "the desktop entry starts the program in $prefix/share/thermal-reader, seen \"$start_in\""
fi
if cmp -s "$map" "$start_in/d:\\ColorMap.bmp"; then
  pass "the shipped colour map is installed there under the name the program reads"
else
  fail "the shipped colour map is installed in $start_in under the name the program reads"
fi
[ -n "$command_line" ] && [ -d "$start_in" ] || give_up "the desktop entry names a command and a folder"
read -r -a command_words <<<"$command_line"
start_program "$start_in" "${command_words[@]}"
move_to "$(picture_point 150 150)" # the face probe's pixel, in this window
expect_reading "${probe_row[face]}" "${probe_colour[face]}"
await "the installed program reads the face off its colour map"
close_program

# --- The unpacked Debian package ----------------------------------------------

# Its desktop entry names the system's folders, which lie under the scratch
# root here; the program is started from that root's share folder and reads
# the colour map the package put there.
if [ -n "$package_root" ]; then
  entry=$package_root/usr/share/applications/thermal-reader.desktop
  command_line=$(entry_value Exec || true)
  start_in=$(entry_value Path || true)
  if [ "$command_line" = /usr/bin/thermal-reader ] && [ "$start_in" = /usr/share/thermal-reader ]; then
    pass "the package's desktop entry starts /usr/bin/thermal-reader in /usr/share/thermal-reader"
  else
    give_up "the package's desktop entry starts /usr/bin/thermal-reader in /usr/share/thermal-reader, seen \"$command_line\" in \"$start_in\""
  fi
  start_program "$package_root$start_in" "$package_root$command_line"
  move_to "$(picture_point 150 150)"
  expect_reading "${probe_row[face]}" "${probe_colour[face]}"
  await "the packaged program reads the face off its colour map"
  close_program
fi

echo "RealWindow ($mode): $checks checks, $failures failed"
[ "$failures" -eq 0 ]
