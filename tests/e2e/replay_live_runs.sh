#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs played by hand, recorded with --record-keys, replayed headless to the same bytes: the
# title in a window (keys from xdotool) and in a terminal (a tmux pane, keys from tmux), at
# uneven moments through the opening and the picture, with --record-audio and --record-video;
# setup's installation the same way in both; and runs stopped from outside. The headless replay of each recorded file must
# give the same WAV byte for byte, the same lossless video (every screen at the same machine
# time, the last one included), the same files on C: and the same exit status.
# Arguments: title binary, setup binary, source folder. Exit 77 when the tools are missing.
set -u
title=$(realpath "${1:?title binary}")
setup=$(realpath "${2:?setup binary}")
disk=$(realpath "${3:?source folder}")/disk

for tool in Xvfb xwininfo xdotool tmux; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
if "$title" --display=window --keys=x --dos-dir="$disk" --no-audio --speed=max </dev/null 2>&1 | grep -q "vornake-window.so is not installed"; then
  echo "skipped: no window host"; exit 77
fi
video=yes
if "$title" --display=none --keys=q --record-video=/dev/null.mkv 2>&1 | grep -q "no video recorder"; then
  video=no  # the sound, the files and the status are still compared
fi

work=$(mktemp -d)
xvfb_pid=""
live_pid=""
socket="vornake-replay-$$"
source "$(dirname "$(readlink -f "$0")")/processes.bash"
source "$(dirname "$(readlink -f "$0")")/private_tmux.bash"
cleanup() {
  stop "$live_pid"
  stop "$xvfb_pid"
  close_tmux
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.err; do [ -s "$f" ] && { echo "--- $f:"; cat "$f"; }; done
  exit 1
}
unset COMSPEC

# The options of a recorded run and of its replay: the sound, the video where there is a
# coder, the key record, and a C: drive of its own.
outputs() {  # $1: name
  mkdir -p "$work/C-$1"
  echo "--record-keys=$work/$1.keys --record-audio=$work/$1.wav --drive=C:$work/C-$1"
  [ "$video" = yes ] && echo "--record-video=$work/$1.mkv"
}
keys_taken() { grep -c '^at:' "$work/$1.keys" 2>/dev/null; }
# While the run goes on its record is written beside its name (it takes the name at the end).
keys_taken_so_far() { cat "$work"/.vornake-part-*.keys 2>/dev/null | grep -c '^at:'; }
taken_at_least() { [ "$(keys_taken_so_far)" -ge "$1" ]; }

# Replays $1's file headless and compares everything; $2 is the live run's status.
replay_and_compare() {
  local name=$1 live_status=$2 program=$3
  [ "$(keys_taken "$name")" -ge 2 ] || fail "$name: the record holds $(keys_taken "$name") keys"
  grep -qx 'clock:paced' "$work/$name.keys" || fail "$name: the live run's record does not ask for the paced clock"
  # shellcheck disable=SC2046
  "$program" --display=none --quiet --dos-dir="$disk" --keys="@$work/$name.keys" $(outputs "$name-replay") \
    >"$work/$name-replay.out" 2>"$work/$name-replay.err"
  local status=$?
  [ "$status" -eq "$live_status" ] || fail "$name: the replay ended with $status, the live run with $live_status"
  cmp -s "$work/$name.wav" "$work/$name-replay.wav" || fail "$name: the replay's WAV differs from the live run's"
  [ "$(stat -c %s "$work/$name.wav")" -gt 1000 ] || fail "$name: the live run recorded no sound"
  if [ "$video" = yes ]; then
    cmp -s "$work/$name.mkv" "$work/$name-replay.mkv" || fail "$name: the replay's video differs from the live run's"
  fi
  diff -r "$work/C-$name" "$work/C-$name-replay" >/dev/null || fail "$name: the replay left other files on C:"
  diff <(grep -v '^#' "$work/$name.keys") <(grep -v '^#' "$work/$name-replay.keys") >/dev/null ||
    fail "$name: the replay took its keys at other instants"
  echo "$name: replayed to the same sound$([ "$video" = yes ] && echo ", video") and files, status $status"
}

# --- the window
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
within 30 test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11

start_window() {  # $1: program, $2: name
  # shellcheck disable=SC2046
  "$1" --display=window --no-audio --dos-dir="$disk" $(outputs "$2") >"$work/$2.out" 2>"$work/$2.err" &
  live_pid=$!
  window_name="^VORNAKE: $(basename "$1")"
  within 60 find_window || fail "$2: no window appeared"
}
# Keys are sent only to a window the X server shows: one that is named but not yet mapped
# may drop what it is sent.
viewable() { xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"; }
find_window() {
  alive "$live_pid" || fail "the live run ended before its window appeared"
  window=$(xdotool search --name "$window_name" 2>/dev/null | head -n1)
  [ -n "$window" ] && viewable
}
press() { xdotool key --window "$window" "$@" 2>/dev/null; }
live_ended() { ! alive "$live_pid"; }
live_status() {  # sets $status
  within 120 live_ended || fail "the live run did not end"
  wait "$live_pid"
  status=$?
  live_pid=""
}

start_window "$title" window-title
sleep 0.3  # uneven moments: the first key while the opening draws
press a
within 60 taken_at_least 1 || fail "window: the captions did not take the key"
sleep 1.1  # the picture and its tones
press b
live_status
replay_and_compare window-title "$status" "$title"

# Stopped from outside during the picture (SIGTERM here; the host stop key in the terminal
# below): the record ends with the stop, and the replay stops at the same turn with the same
# status. (A Pause sent to a window that closes at once may be left held in the X server.)
start_window "$title" window-stopped
press x
within 60 taken_at_least 1 || fail "window: the captions did not take the key"
sleep 0.9
kill -TERM "$live_pid"
live_status
[ "$status" -eq 120 ] || fail "window: SIGTERM ended the run with $status"
grep -q '^at:[0-9]* stop:[0-9]*' "$work/window-stopped.keys" || fail "window: the record does not end with the stop"
replay_and_compare window-stopped "$status" "$title"

start_window "$setup" window-setup
press 1
sleep 0.25
press a
sleep 0.6
press c
within 60 taken_at_least 3 || fail "window: setup did not take its keys"
sleep 0.15
press j
ended_screen() { xdotool getwindowname "$window" 2>/dev/null | grep -q "ended: press a key"; }
within 60 ended_screen || fail "window: setup's report did not stay"
press Return  # lets the window go; the program has ended
live_status
replay_and_compare window-setup "$status" "$setup"
[ -f "$work/C-window-setup/VORNAKE/TITEL.DAT" ] || fail "window: setup installed nothing"

# --- the terminal
tm new-session -d -s e2e -x 80 -y 25 "env PS1='$ ' sh" || fail "tmux cannot start"
socket_path=$(tm display -p '#{socket_path}')
shows() { tm capture-pane -p -t e2e | grep -qF -- "$1"; }
within 30 shows '$' || fail "the pane's shell did not start"
run_in_pane() {  # $1: program, $2: name
  cat >"$work/$2.sh" <<SCRIPT
"$1" --display=terminal --no-audio --dos-dir="$disk" $(outputs "$2" | tr '\n' ' ') 2>"$work/$2.err"; echo "STATUS=\$?"
SCRIPT
  tm send-keys -t e2e -l "clear; sh $work/$2.sh" && tm send-keys -t e2e Enter
}
pane_status() {
  within 120 shows "STATUS=" || fail "the terminal run did not end"
  tm capture-pane -p -t e2e | sed -n 's/.*STATUS=\([0-9]*\).*/\1/p' | tail -n1
}

run_in_pane "$title" terminal-title
started() { ls "$work"/.vornake-part-*.keys >/dev/null 2>&1; }
within 60 started || fail "terminal: the title did not start"
sleep 0.7
tm send-keys -t e2e x
within 60 taken_at_least 1 || fail "terminal: the captions did not take the key"
sleep 0.45
tm send-keys -t e2e y
replay_and_compare terminal-title "$(pane_status)" "$title"

run_in_pane "$title" terminal-stopped
within 60 started || fail "terminal: the title did not start"
tm send-keys -t e2e x
within 60 taken_at_least 1 || fail "terminal: the captions did not take the key"
sleep 0.6
tm send-keys -t e2e C-]
replay_and_compare terminal-stopped "$(pane_status)" "$title"
grep -q '^at:[0-9]* stop:[0-9]*' "$work/terminal-stopped.keys" || fail "terminal: the record does not end with the stop"

run_in_pane "$setup" terminal-setup
within 60 shows "UM DAS SETUP AUSZUF" || fail "terminal: no menu"
tm send-keys -t e2e 1
within 60 shows "Diskettenlaufwerkbuchstabe" || fail "terminal: no floppy prompt"
sleep 0.35
tm send-keys -t e2e a
sleep 0.1
tm send-keys -t e2e c
within 60 shows "(J/N)" || fail "terminal: no confirmation"
tm send-keys -t e2e j
replay_and_compare terminal-setup "$(pane_status)" "$setup"
[ -f "$work/C-terminal-setup/VORNAKE/TITEL.DAT" ] || fail "terminal: setup installed nothing"
echo "recorded runs replay exactly: all checks passed"
