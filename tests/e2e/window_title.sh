#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The title in a real window on a virtual X server: once the opening is on the screen, a
# screenshot taken by an X tool of its own shows the triple frame (green, light green, cyan
# from the outside in) at the edges of the picture, scaled to 4:3 or, with square pixels, by
# a whole factor. Then the program is stopped with SIGTERM and must end with the host-stop
# status. (Full screen is left out: without a window manager the X window keeps its size.)
# Arguments: title binary, setup binary, source folder. Exit 77 when the X tools are missing.
set -u
title=$(realpath "${1:?title binary}")

for tool in Xvfb xwininfo xwd convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
title_pid=""
source "$(dirname "$(readlink -f "$0")")/processes.bash"
cleanup() {
  stop "$title_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -s "$work/title.err" ] && { echo "--- title's standard error:"; cat "$work/title.err"; }
  exit 1
}


# A free display: the server picks the number and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
within 30 test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11

# Window position of the centre of screen pixel (x, y) of the 640x350 mode, for a picture
# of pw x ph at px,py: the largest centred 4:3 area of the window, or with square pixels the
# largest whole multiple of 640x350.
at() { echo "$((px + (2 * $1 + 1) * pw / 1280)),$((py + (2 * $2 + 1) * ph / 700))"; }

# Reads the window's size, works out where the frame's pixels must be and compares them with
# a screenshot: points on all four sides, outermost frame first (green, light green, cyan).
frame_shown() {
  alive "$title_pid" || fail "the title ended while its frame was looked for"
  xwininfo -id "$window" >"$work/info" 2>/dev/null || return 1
  width=$(awk '/Width:/ {print $2}' "$work/info")
  height=$(awk '/Height:/ {print $2}' "$work/info")
  if [ "$layout" = square ]; then
    local k=$((width / 640 < height / 350 ? width / 640 : height / 350))
    pw=$((640 * k)) ph=$((350 * k))
  elif [ $((width * 3)) -le $((height * 4)) ]; then
    pw=$width ph=$((width * 3 / 4))
  else
    ph=$height pw=$((height * 4 / 3))
  fi
  px=$(((width - pw) / 2)) py=$(((height - ph) / 2))
  local colours=(00AA00 55FF55 00AAAA) format="" depth p
  points=() expected=() seen=()
  for depth in 0 1 2; do
    points+=("$(at "$depth" 175)" "$(at $((639 - depth)) 175)" "$(at 320 "$depth")" "$(at 320 $((349 - depth)))")
    expected+=("${colours[$depth]}" "${colours[$depth]}" "${colours[$depth]}" "${colours[$depth]}")
  done
  # Outside a letterboxed picture the window is black.
  if [ "$px" -gt 0 ]; then points+=("$((px / 2)),$((height / 2))"); expected+=(000000); fi
  if [ "$py" -gt 0 ]; then points+=("$((width / 2)),$((py / 2))"); expected+=(000000); fi
  for p in "${points[@]}"; do format+="%[hex:p{$p}] "; done
  xwd -silent -id "$window" >"$work/shot.xwd" 2>/dev/null || return 1
  read -r -a seen < <(convert "xwd:$work/shot.xwd" -format "$format" info: 2>/dev/null)
  [ "${seen[*]}" = "${expected[*]}" ]
}

# One run of the title with the given window options: its frame must be seen, and SIGTERM
# ends it from its next host turn with the host-stop status. $1: 4:3 or square.
check_run() {
  layout=$1
  shift
  : >"$work/title.err"
  (cd "$work" && exec "$title" --display=window --speed=max --no-audio "$@") >"$work/title.out" 2>"$work/title.err" &
  title_pid=$!
  find_window() {
    alive "$title_pid" || fail "the title ended before its window appeared"
    xwininfo -name "VORNAKE: title" >"$work/info" 2>/dev/null
  }
  within 60 find_window || fail "no window named 'VORNAKE: title' appeared"
  window=$(awk '/Window id:/ {print $4}' "$work/info")
  if ! within 60 frame_shown; then
    echo "window ${width}x${height}, picture ${pw}x${ph} at ${px},${py}"
    for i in "${!points[@]}"; do echo "  at ${points[$i]}: want ${expected[$i]}, saw ${seen[$i]:-nothing}"; done
    fail "with options '$*' the frame's colours are not where the frame belongs"
  fi
  echo "options '$*': frame seen in a ${width}x${height} window (picture ${pw}x${ph} at ${px},${py})"

  kill -TERM "$title_pid"
  within 30 eval '! alive "$title_pid"' || fail "the title did not end after SIGTERM"
  wait "$title_pid"
  local status=$?
  title_pid=""
  [ "$status" -eq 120 ] || fail "exit status after SIGTERM was $status, not 120"
  grep -q "stopped by SIGTERM" "$work/title.err" || fail "no stop message on standard error"
}

check_run 4:3
check_run square --square-pixels
# Without a graphics processor the window shows pictures prepared in the X server; SDL's
# OpenGL renderer (textures scaled by it) and its software renderer (textures prepared at
# the size shown) are taken when asked for by name.
SDL_RENDER_DRIVER=opengl check_run 4:3
SDL_RENDER_DRIVER=software check_run square --square-pixels
echo "PASS"
