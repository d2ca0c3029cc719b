#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The title's captions in a tmux pane, in the symbols tmux gets by itself: at 80x24 with no
# option the text the program wrote is text in the pane; --terminal-captions=off leaves it
# pixels; at 120x40 nothing but the captions is text, so the opening's fills and the picture's
# border stay pixels (block and sextant cells), with the captions forced as well.
# Arguments: title binary, setup binary, source folder. Exit 77 when tmux is missing.
set -u
title=$(readlink -f "${1:?title binary}")
source_dir=$(readlink -f "${3:?source folder}")
disk="$source_dir/disk"
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed; skipped"; exit 77; }
[ -f "$disk/Titel.dat" ] || { echo "the distribution disk has no Titel.dat; skipped"; exit 77; }

socket="vornake-captions-e2e-$$"
source "$(dirname "$(readlink -f "$0")")/private_tmux.bash"
trap close_tmux EXIT

fail() {
  echo "FAIL: $*"
  echo "--- the pane shows:"
  tm capture-pane -p -t e2e
  exit 1
}
pane() { tm capture-pane -p -t e2e; }
shows() { pane | grep -qF -- "$1"; }
# Polls every 0.05 s for at most 30 seconds until the check holds.
within_30s() {
  local i
  for ((i = 0; i < 600; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
# What the pane holds besides blanks, block elements and sextants, the captions taken out:
# text the program did not write.
other_text() {
  pane | sed 's/DALVORIEN - SOFTWARE//g; s/Präsentiert//g' | tr -d ' \n' |
    grep -oP '[^\x{2580}-\x{259F}\x{1FB00}-\x{1FB3B}]' | head -5 | tr -d '\n'
}
picture_drawn() { [ -n "$(pane | tr -d ' \n')" ]; }

tm new-session -d -s e2e -x 80 -y 24 "env PS1='$ ' sh" || fail "tmux cannot start"
socket_path=$(tm display -p '#{socket_path}')
within_30s shows '$' || fail "no prompt"

# Each run: the pane's size, the option, and whether the captions are text. The key script
# takes a snapshot at the captions' key wait and another half a second later, by which time
# the pane shows that screen.
run_title() {  # columns rows option
  rm -f "$tmp/wait.png" "$tmp/later.png"
  tm resize-window -t e2e -x "$1" -y "$2"
  cat >"$tmp/title" <<SCRIPT
env -u DISPLAY -u WAYLAND_DISPLAY "$title" --display=terminal --no-audio --dos-dir="$disk" $3 --keys="snap:$tmp/wait.png wait:500 snap:$tmp/later.png"; echo "STATUS=\$?"
SCRIPT
  tm send-keys -t e2e -l "clear; sh $tmp/title" && tm send-keys -t e2e Enter
  within_30s test -s "$tmp/later.png" || fail "title did not reach the captions' key wait ($1x$2 $3)"
}
stop_title() {
  tm send-keys -t e2e C-]
  within_30s shows "STATUS=120" || fail "title did not stop"
}

while read -r columns rows option captions; do
  [ "$option" = - ] && option=
  echo "${columns}x$rows ${option:-(no option)}: captions $captions"
  run_title "$columns" "$rows" "$option"
  if [ "$captions" = text ]; then
    within_30s shows "DALVORIEN - SOFTWARE" || fail "the maker's caption is not text"
    shows "Präsentiert" || fail "the second caption is not text"
  else
    within_30s picture_drawn || fail "nothing drawn"
    shows "DALVORIEN" && fail "the captions are text though refused"
  fi
  [ -z "$(other_text)" ] || fail "text the program did not write: $(other_text)"
  if [ "$columns" = 120 ]; then
    # On to the title picture: its border (a double line when read back) stays pixels.
    tm send-keys -t e2e x
    within_30s eval '! shows DALVORIEN' || fail "the captions stayed"
    within_30s picture_drawn || fail "the picture was not drawn"
    [ -z "$(other_text)" ] || fail "text on the picture, which has none: $(other_text)"
  fi
  stop_title
done <<'CASES'
80 24 - text
80 24 --terminal-captions=off pixels
80 24 --terminal-graphics=halfblocks text
120 40 - text
120 40 --terminal-captions text
CASES
echo "terminal captions: all checks passed"
