#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Each program's window on a virtual X server carries the class its desktop entry names as
# StartupWMClass (WM_CLASS as xprop reads it), so a dock ties the window to its launcher.
# Arguments: title binary, setup binary, source folder. Exit 77 when the X tools are missing.
set -u
title=$(realpath "${1:?title binary}")
setup=$(realpath "${2:?setup binary}")
src=$(realpath "${3:?source folder}")

for tool in Xvfb xprop xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
source "$(dirname "$(readlink -f "$0")")/processes.bash"
cleanup() {
  stop "$program_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -s "$work/program.err" ] && { echo "--- standard error:"; cat "$work/program.err"; }
  exit 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
within 30 test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEO_X11_WMCLASS
export SDL_VIDEODRIVER=x11

for program in title setup; do
  binary=$title
  [ "$program" = setup ] && binary=$setup
  wanted=$(sed -n 's/^StartupWMClass=//p' "$src/cmake/desktop/example.vornake.$program.desktop")
  [ -n "$wanted" ] || fail "example.vornake.$program.desktop names no StartupWMClass"
  (cd "$work" && exec "$binary" --display=window --no-audio --dos-dir="$src/disk") >/dev/null 2>"$work/program.err" &
  program_pid=$!
  find_window() {
    alive "$program_pid" || fail "$program ended before its window appeared"
    xwininfo -name "VORNAKE: $program" >"$work/info" 2>/dev/null
  }
  within 60 find_window || fail "no window named 'VORNAKE: $program' appeared"
  window=$(awk '/Window id:/ {print $4}' "$work/info")
  # WM_CLASS(STRING) = "instance", "class"
  within 30 eval 'xprop -id "$window" WM_CLASS >"$work/class" 2>/dev/null && grep -q "=" "$work/class"' ||
    fail "$program's window has no WM_CLASS"
  class=$(sed -n 's/.*= "[^"]*", "\([^"]*\)".*/\1/p' "$work/class")
  [ "$class" = "$wanted" ] || fail "$program's window class is '$class' ($(cat "$work/class")), its desktop entry's StartupWMClass '$wanted'"
  echo "$program: WM_CLASS class $class, as its desktop entry says"
  stop "$program_pid"
  program_pid=""
done
echo "PASS"
