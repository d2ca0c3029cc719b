#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window and the program's last text screen: a scripted setup that runs to its end closes
# its window by itself; one in which keys were typed in the window keeps the report standing,
# with "(ended: press a key or close the window)" in the window's title, until a key.
# Arguments: title binary, setup binary, source folder. Exit 77 when the X tools are missing.
set -u
setup=$(realpath "${2:?setup binary}")
disk=$(realpath "${3:?source folder}")/disk

for tool in Xvfb xwininfo xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
if "$setup" --display=window --keys=2 --dos-dir="$disk" </dev/null 2>&1 | grep -q "vornake-window.so is not installed"; then
  echo "skipped: setup has no window host"; exit 77
fi

work=$(mktemp -d)
xvfb_pid=""
setup_pid=""
source "$(dirname "$(readlink -f "$0")")/processes.bash"
cleanup() {
  stop "$setup_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$work/setup.err" ] && { echo "--- setup's standard error:"; cat "$work/setup.err"; }
  exit 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
within 30 test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
unset COMSPEC

start_setup() {  # $1: C: folder; the rest: options
  local c=$1
  shift
  mkdir -p "$c"
  "$setup" --display=window --speed=max --no-audio --dos-dir="$disk" --drive="C:$c" "$@" >"$work/setup.out" 2>"$work/setup.err" &
  setup_pid=$!
}
ended() { ! alive "$setup_pid"; }
status_of_setup() {
  wait "$setup_pid"
  local status=$?
  setup_pid=""
  echo "$status"
}

# 1. Scripted to its end: the window goes by itself.
start_setup "$work/C1" --keys="1 a c j"
within 60 ended || fail "a scripted setup that installed did not end by itself"
[ "$(status_of_setup)" -eq 0 ] || fail "the scripted installation did not end with status 0"
[ -f "$work/C1/VORNAKE/TITEL.DAT" ] || fail "the scripted installation installed nothing"
echo "scripted: the window closed by itself after the installation"

# 2. Interactive: the keys are typed in the window (after a script that gives only the menu's
# choice); the report stays until one more key.
start_setup "$work/C2" --keys=1
# Keys are sent only to a window the X server shows: one that is named but not yet mapped
# may drop what it is sent.
viewable() { xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"; }
find_window() {
  alive "$setup_pid" || fail "setup ended before its window appeared"
  window=$(xdotool search --name "^VORNAKE: setup" 2>/dev/null | head -n1)
  [ -n "$window" ] && viewable
}
within 60 find_window || fail "no window named 'VORNAKE: setup' appeared"
# Keys typed in the window (they wait in the BIOS keyboard buffer until setup asks).
type_keys() {
  xdotool windowfocus --sync "$window" >/dev/null 2>&1
  xdotool key --window "$window" "$@" 2>/dev/null
}
kept() { xdotool getwindowname "$window" 2>/dev/null | grep -q "ended: press a key"; }
type_keys a c j
within 60 kept || fail "after the keys typed in the window, the report was not kept (title: $(xdotool getwindowname "$window" 2>&1))"
[ -f "$work/C2/VORNAKE/TITEL.DAT" ] || fail "the interactive installation installed nothing"
alive "$setup_pid" || fail "the window did not wait for a key after the report"
type_keys space
within 30 ended || fail "the kept report did not end at a key"
[ "$(status_of_setup)" -eq 0 ] || fail "the interactive installation did not end with status 0"
echo "interactive: the report stayed until a key"
