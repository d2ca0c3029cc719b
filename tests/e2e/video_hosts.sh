#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# --record-video on the hosts whose machine time follows the real clock: the title in a real
# window (a virtual X server) and in a real terminal (tmux), unpaced (--speed=max) so the test
# is short, records every refresh of the run and its sound: the video is as long as the run,
# one frame per 1/70 s, and its decoded sound is the --record-audio WAV sample for sample.
# Then a disk that fills up during a headless recording (a tiny tmpfs, only where this runs
# as root): the run ends with status 122, says so and leaves no broken file behind; so does a
# run whose WAV and snapshots find the disk full.
# Arguments: title binary, setup binary, source folder. Exit 77 when ffmpeg's tools are missing.
set -u
title=$(realpath "${1:?title binary}")
source=$(realpath "${3:?source folder}")
for tool in ffmpeg ffprobe; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
socket="vornake-video-$$"
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  tmux -L "$socket" kill-server 2>/dev/null
  mountpoint -q "$work/tiny" 2>/dev/null && umount "$work/tiny"
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$(readlink -f "$0")")/processes.bash"
failed=0
fail() { echo "FAIL: $*"; failed=1; }


# The recording $1 against the WAV $2: frames = samples * 70 / 48000 (within one), the
# decoded sound the same bytes as the WAV's data.
check_recording() {
  local video=$1 wav=$2 label=$3
  [ -s "$video" ] || { fail "$label: no recording"; return; }
  local frames samples
  frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$video")
  samples=$(( ($(stat -c %s "$wav") - 44) / 2 ))
  local expected=$((samples * 70 / 48000))
  [ "$frames" -ge "$expected" ] && [ "$frames" -le $((expected + 1)) ] ||
    fail "$label: $frames frames for $samples samples (about $expected expected)"
  ffmpeg -v error -i "$video" -map 0:a -f s16le "$work/$label.raw" -y
  tail -c +45 "$wav" | cmp -s - "$work/$label.raw" || fail "$label: the sound differs from the WAV"
}

keys="x wait:800 q"
if command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  if within 30 test -s "$work/display"; then
    DISPLAY=":$(head -n1 "$work/display")" SDL_VIDEODRIVER=x11 WAYLAND_DISPLAY='' \
      timeout 120 "$title" --display=window --speed=max --no-audio --dos-dir="$source/disk" --keys="$keys" \
      --record-video="$work/window.mkv" --record-audio="$work/window.wav" 2>"$work/window.err"
    status=$?
    [ "$status" = 0 ] || { fail "window: status $status"; cat "$work/window.err"; }
    check_recording "$work/window.mkv" "$work/window.wav" window
  else
    fail "Xvfb did not start"; cat "$work/xvfb.log"
  fi
else
  echo "window part skipped: Xvfb is not installed"
fi

if command -v tmux >/dev/null 2>&1; then
  tmux -L "$socket" -f /dev/null new-session -d -s video -x 80 -y 25 \
    "'$title' --display=terminal --speed=max --no-audio --dos-dir='$source/disk' --keys='$keys' \
     --record-video='$work/terminal.mkv' --record-audio='$work/terminal.wav' 2>'$work/terminal.err'; \
     echo \$? >'$work/terminal.status'"
  if within 120 test -s "$work/terminal.status"; then
    [ "$(cat "$work/terminal.status")" = 0 ] || { fail "terminal: status $(cat "$work/terminal.status")"; cat "$work/terminal.err"; }
    check_recording "$work/terminal.mkv" "$work/terminal.wav" terminal
  else
    fail "the terminal run did not end"
  fi
else
  echo "terminal part skipped: tmux is not installed"
fi

mkdir "$work/tiny"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256k tmpfs "$work/tiny" 2>/dev/null; then
  timeout 120 "$title" --display=none --dos-dir="$source/disk" --keys="x q" --record-video="$work/tiny/run.mkv" \
    2>"$work/full.err"
  status=$?
  [ "$status" = 122 ] || fail "a full disk ended the recording run with $status, not 122"
  grep -q "^title: --record-video: cannot write $work/tiny/run.mkv: No space left on device; the incomplete recording was removed$" \
    "$work/full.err" || { fail "no clear message of the full disk:"; cat "$work/full.err"; }
  [ ! -e "$work/tiny/run.mkv" ] || fail "the broken recording was left behind"
  # The disk filled to the last block: the WAV and the snapshots fail too, leave no file under
  # their names (no 0-byte snapshot, no WAV shorter than its header says) and no part beside.
  echo earlier >"$work/tiny/earlier.txt"
  dd if=/dev/zero of="$work/tiny/filler" bs=4k 2>/dev/null
  timeout 120 "$title" --display=none --quiet --dos-dir="$source/disk" --record-audio="$work/tiny/run.wav" \
    --keys="snap:$work/tiny/s.png snap:$work/tiny/earlier.txt x q" 2>"$work/full.err"
  status=$?
  [ "$status" = 122 ] || fail "a full disk ended the snapshot and WAV run with $status, not 122"
  grep -q "^title: --keys snap: cannot write $work/tiny/s.png: .*No space left on device" "$work/full.err" ||
    { fail "no clear message of the snapshot on the full disk:"; cat "$work/full.err"; }
  grep -q "^title: --record-audio: cannot write $work/tiny/run.wav: No space left on device; the incomplete recording was removed$" \
    "$work/full.err" || { fail "no clear message of the WAV on the full disk:"; cat "$work/full.err"; }
  [ ! -e "$work/tiny/s.png" ] && [ ! -e "$work/tiny/run.wav" ] || fail "a broken output was left behind"
  [ "$(cat "$work/tiny/earlier.txt")" = earlier ] || fail "the earlier file under a snapshot's name was not kept"
  ls -A "$work/tiny" | grep -q '^\.vornake-part-' && fail "an unfinished part was left: $(ls -A "$work/tiny")"
else
  echo "full-disk part skipped: mounting a small tmpfs needs root"
fi
exit $failed
