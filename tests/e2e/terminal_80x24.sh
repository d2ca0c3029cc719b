#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The terminal host in a tmux pane of 80x24, the usual default size: setup's dialogue fits (a
# blank row left out), survives a resize to 60x20 (the too-small notice) and back, and installs;
# title's picture, chosen by itself (no window system: one line says the terminal is used),
# is drawn in symbols, survives the same resizes, and after Ctrl-] the pane holds nothing of
# ours but that line and the stop message: no picture, no colour, out of the alternate screen.
# Kitty images forced inside tmux, whose passthrough is off, leave nothing in the pane.
# Arguments: title binary, setup binary, source folder. Exit 77 when tmux is missing.
set -u
title=$(readlink -f "${1:?title binary}")
setup=$(readlink -f "${2:?setup binary}")
source_dir=$(readlink -f "${3:?source folder}")
disk="$source_dir/disk"
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed; skipped"; exit 77; }
grep -rqs "INSTALLATIONS-PROGRAMM" "$source_dir/setup" || { echo "setup has no dialogue; skipped"; exit 77; }
[ -f "$disk/Titel.dat" ] || { echo "the distribution disk has no Titel.dat; skipped"; exit 77; }

socket="vornake-80x24-e2e-$$"
source "$(dirname "$(readlink -f "$0")")/private_tmux.bash"
trap close_tmux EXIT
mkdir -p "$tmp/C"
# The runs as a user starts them: no window system, the display chosen by itself.
cat >"$tmp/title" <<SCRIPT
env -u DISPLAY -u WAYLAND_DISPLAY "$title" --no-audio --dos-dir="$disk"; echo "STATUS=\$?"
SCRIPT
cat >"$tmp/setup" <<SCRIPT
cd "$disk" && env -u DISPLAY -u WAYLAND_DISPLAY "$setup" --display=terminal --no-audio --drive="C:$tmp/C"; echo "STATUS=\$?"
SCRIPT

fail() {
  echo "FAIL: $*"
  echo "--- the pane shows:"
  tm capture-pane -p -t e2e
  exit 1
}
shows() { tm capture-pane -p -t e2e | grep -qF -- "$1"; }
coloured() { tm capture-pane -e -p -t e2e | grep -q $'\e\\[[0-9;]*[34]8;'; }
# Polls every 0.05 s for at most 30 seconds until the check holds.
within_30s() {
  local i
  for ((i = 0; i < 600; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
wait_for() { within_30s shows "$1" || fail "'$1' was not shown within 30 seconds"; }
gone() { ! shows "$1"; }
wait_gone() { within_30s gone "$1" || fail "'$1' still shown after 30 seconds"; }
type_line() { tm send-keys -t e2e -l "$1" && tm send-keys -t e2e Enter; }
size() { tm resize-window -t e2e -x "$1" -y "$2"; }

tm new-session -d -s e2e -x 80 -y 24 "env PS1='$ ' sh" || fail "tmux cannot start"
socket_path=$(tm display -p '#{socket_path}')
wait_for '$'

echo "setup at 80x24: the dialogue whole, a resize to 60x20 and back, the install"
type_line "clear; sh $tmp/setup"
wait_for "INSTALLATIONS-PROGRAMM FÜR VORNAKE v.1.0"
wait_for "...2, UM DAS SETUP ABZUBRECHEN"
shows "hidden" && fail "a row of the dialogue is hidden at 80x24"
size 60 20
wait_for "Terminal too small"
size 80 24
wait_gone "Terminal too small"
wait_for "...1, UM DAS SETUP AUSZUFÜHREN"
tm send-keys -t e2e 1
wait_for "Diskettenlaufwerkbuchstabe eingeben"
tm send-keys -t e2e a
wait_for "Festplattenlaufwerkbuchstabe eingeben"
size 60 20
wait_for "Terminal too small"
size 80 24
wait_for "Festplattenlaufwerkbuchstabe eingeben"
tm send-keys -t e2e c
wait_for "korrekt angegeben"
tm send-keys -t e2e j
wait_for "STATUS=0"
cmp -s "$disk/Titel.dat" "$tmp/C/VORNAKE/TITEL.DAT" || fail "TITEL.DAT was not installed"
cmp -s "$disk/VORNAKE/LIESMICH.TXT" "$tmp/C/VORNAKE/LIESMICH.TXT" || fail "LIESMICH.TXT was not installed"
[ "$(tm display -p -t e2e '#{alternate_on}')" = 0 ] || fail "still in the alternate screen after setup"

echo "title at 80x24: the picture, a resize to 60x20 and back, Ctrl-], a clean pane"
# The picture's frame stands at its left edge: 4:3 in cells twice as high as wide is 64x24
# cells from column 8 at 80x24, 53x20 from column 3 at 60x20.
frame_at() { tm capture-pane -p -t e2e | grep -qE "^ {$1}[^ ]"; }
type_line "clear; sh $tmp/title"
within_30s frame_at 8 || fail "the picture was not drawn at 80x24"
coloured || fail "the picture has no colours"
size 60 20
within_30s frame_at 3 || fail "the picture was not drawn anew at 60x20"
size 80 24
within_30s frame_at 8 || fail "the picture was not drawn anew at 80x24"
tm send-keys -t e2e C-]
wait_for "STATUS=120"
[ "$(tm display -p -t e2e '#{alternate_on}')" = 0 ] || fail "still in the alternate screen after title"
coloured && fail "colours stayed in the pane"
# Everything in the pane, blank lines and trailing blanks left out.
pane=$(tm capture-pane -p -t e2e | sed 's/ *$//' | grep -v '^$')
want=$(printf '%s\n' "title: no window system here; using the terminal" \
  "terminal: stopped by the host key Ctrl-]" "STATUS=120" '$')
[ "$pane" = "$want" ] || fail "the pane holds more than the prompt and the two lines"
echo "title with kitty images forced inside tmux, passthrough off: nothing of them in the pane"
# Half a second of the first key wait has passed once the second snapshot is written: the
# opening's image has gone out by then (wrapped for tmux, which drops it).
cat >"$tmp/title_kitty" <<SCRIPT
"$title" --display=terminal --no-audio --dos-dir="$disk" --speed=max --terminal-graphics=kitty --keys="snap:$tmp/wait.png wait:500 snap:$tmp/later.png"; echo "STATUS=\$?"
SCRIPT
tm set-option -g allow-passthrough off 2>/dev/null
type_line "clear; sh $tmp/title_kitty"
within_30s test -s "$tmp/later.png" || fail "title did not reach its key wait"
[ -z "$(tm capture-pane -p -t e2e | tr -d ' \n')" ] || fail "the pane shows something of the image"
tm send-keys -t e2e C-]
wait_for "STATUS=120"
pane=$(tm capture-pane -p -t e2e | sed 's/ *$//' | grep -v '^$')
want=$(printf '%s\n' "terminal: stopped by the host key Ctrl-]" "STATUS=120" '$')
[ "$pane" = "$want" ] || fail "the pane holds more than the prompt and the stop message"
echo "terminal at 80x24: all checks passed"
