#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window host on a virtual X server of its own: when the server goes away under a running
# program (title's graphics opening, setup's text dialogue) the program ends with status 121
# and "window: the display went away ..."; SIGHUP, like SIGTERM, stops it with status 120.
# Arguments: title binary, setup binary, source folder. Exit 77 when the X tools are missing.
set -u
title=$(realpath "${1:?title binary}")
setup=$(realpath "${2:?setup binary}")
source_dir=$(realpath "${3:?source folder}")
for tool in Xvfb xwininfo; do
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
  [ -s "$work/err" ] && { echo "--- standard error:"; cat "$work/err"; }
  exit 1
}
gone() { ! alive "$1"; }

start_server() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  within 30 test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$work/display")"
}
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11

# Starts $1 (title or setup) in a window and waits until its window is there.
start_program() {
  local name=$1 binary=$title
  [ "$name" = setup ] && binary=$setup
  : >"$work/err"
  env --default-signal=INT,TERM,HUP "$binary" --display=window --speed=max --no-audio --dos-dir="$source_dir/disk" \
    --drive="C:$work/C" >/dev/null 2>"$work/err" &
  program_pid=$!
  window_there() {
    alive "$program_pid" || fail "$name ended before its window appeared"
    xwininfo -name "VORNAKE: $name" >/dev/null 2>&1
  }
  within 60 window_there || fail "no window named 'VORNAKE: $name' appeared"
}

# Waits for the program's end and checks its status and message.
ended_with() {
  local what=$1 status_wanted=$2 message=$3
  within 60 gone "$program_pid" || fail "$what: the program did not end"
  wait "$program_pid"
  local status=$?
  program_pid=""
  [ "$status" -eq "$status_wanted" ] || fail "$what: status $status, not $status_wanted"
  grep -qF "$message" "$work/err" || fail "$what: no message '$message'"
}

mkdir -p "$work/C"
for name in title setup; do
  start_server
  start_program "$name"
  kill -TERM "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  ended_with "$name, X server gone" 121 "window: the display went away"
  echo "ok: $name ends with 121 when the X server goes away"
done

start_server
start_program title
kill -HUP "$program_pid"
ended_with "title, SIGHUP" 120 "window: stopped by SIGHUP"
echo "ok: SIGHUP stops the window with 120"
echo PASS
