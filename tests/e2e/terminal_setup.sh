#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The terminal host in a real terminal (a tmux pane of 80x25): title's graphics screen in half
# blocks, the too-small notice and the host stop key Ctrl-]; the setup dialogue in the text
# cells, its keys, a stop by SIGTERM and a normal end. After every run the shell's prompt must
# work again with echo and canonical input, out of the alternate screen.
# Arguments: title binary, setup binary, source folder. Exit 77 when tmux is missing.
set -u
title=${1:?title binary}
setup=${2:?setup binary}
source_dir=${3:?source folder}
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed; skipped"; exit 77; }

socket="vornake-e2e-$$"
source "$(dirname "$(readlink -f "$0")")/private_tmux.bash"
trap close_tmux EXIT

# Small scripts typed into the pane's shell: the runs report their exit status, the modes
# check prints the terminal's line-discipline flags.
cat >"$tmp/title" <<SCRIPT
"$title" --display=terminal --no-audio; echo "STATUS=\$?"
SCRIPT
cat >"$tmp/setup" <<SCRIPT
COLORTERM=truecolor sh -c 'echo \$\$ >"$tmp/pid"; exec "$setup" --display=terminal --no-audio'; echo "STATUS=\$?"
SCRIPT
cat >"$tmp/modes" <<SCRIPT
echo "MODES: \$(stty -a | tr -s ' ;' '\n\n' | grep -xE -- '-?(isig|icanon|echo)' | tr '\n' ' ')"
SCRIPT

fail() {
  echo "FAIL: $*"
  echo "--- the pane shows:"
  tm capture-pane -p -t e2e
  exit 1
}
shows() { tm capture-pane -p -t e2e | grep -qF -- "$1"; }
# Polls the pane until the text shows (or, with "gone", until it no longer shows).
wait_for() {
  local text=$1 want=${2:-shown} i
  for ((i = 0; i < 600; i++)); do  # 30 seconds
    if shows "$text"; then [ "$want" = shown ] && return 0; else [ "$want" = gone ] && return 0; fi
    sleep 0.05
  done
  fail "'$text' was not $want within 30 seconds"
}
type_line() { tm send-keys -t e2e -l "$1" && tm send-keys -t e2e Enter; }
terminal_restored() {
  [ "$(tm display -p -t e2e '#{alternate_on}')" = 0 ] || fail "still in the alternate screen"
  type_line "clear; sh $tmp/modes"
  wait_for "MODES: isig icanon echo"
}

tm new-session -d -s e2e -x 80 -y 25 "env PS1='$ ' sh" || fail "tmux cannot start"
socket_path=$(tm display -p '#{socket_path}')
wait_for '$'

echo "title: half blocks, a too small terminal, Ctrl-]"
type_line "clear; sh $tmp/title"
wait_for "▀"
tm capture-pane -e -p -t e2e | grep -q $'\e\\[38;' || fail "the graphics screen has no colours"
tm resize-window -t e2e -x 30 -y 10
wait_for "Terminal too small"
wait_for "40x15 needed, 30x10 now"
tm resize-window -t e2e -x 80 -y 25
wait_for "Terminal too small" gone
wait_for "▀"
tm send-keys -t e2e C-]
wait_for "STATUS=120"
shows "terminal: stopped by the host key Ctrl-]" || fail "no stop message"
shows "▀" && fail "the graphics screen stayed in the terminal"
terminal_restored

if ! grep -rqs "INSTALLATIONS-PROGRAMM" "$source_dir/setup"; then
  echo "setup has no dialogue in this build; its part is skipped"
  exit 0
fi

echo "setup: the dialogue, Ctrl-C as a key, SIGTERM"
type_line "clear; sh $tmp/setup"
wait_for "INSTALLATIONS-PROGRAMM FÜR VORNAKE v.1.0"
tm capture-pane -e -p -t e2e | grep "INSTALLATIONS" | grep -q '38;2;255;255;255' ||
  fail "the title line is not white in direct colour"
tm capture-pane -e -p -t e2e | grep "INSTALLATIONS" | grep -q '48;2;0;0;170' ||
  fail "the title line is not on EGA blue in direct colour"
wait_for "...1, UM DAS SETUP AUSZUFÜHREN"
wait_for "≡≡≡≡≡≡≡≡≡≡"
tm send-keys -t e2e 1
wait_for "Diskettenlaufwerkbuchstabe eingeben"
tm send-keys -t e2e a
wait_for 'Von Diskette A:\VORNAKE'
tm send-keys -t e2e c
wait_for 'Nach Festplatte C:\VORNAKE'
wait_for "Ist das hierstehende korrekt angegeben ? (J/N)"
tm send-keys -t e2e C-c  # a key for the program, ignored at the confirmation, not a signal
tm send-keys -t e2e n
wait_for 'Von Diskette A:\VORNAKE' gone
wait_for "Diskettenlaufwerkbuchstabe eingeben"
shows "≡" && fail "the wipe left the line of row 14"
shows "INSTALLATIONS-PROGRAMM FÜR VORNAKE v.1.0" || fail "the wipe took the title block"
tm send-keys -t e2e ä
wait_for 'Von Diskette Ä:\VORNAKE'
tm send-keys -t e2e c
wait_for 'Nach Festplatte C:\VORNAKE'
wait_for "Ist das hierstehende korrekt angegeben ? (J/N)"
kill -TERM "$(cat "$tmp/pid")"
wait_for "STATUS=120"
shows "terminal: stopped by SIGTERM" || fail "no stop message"
shows 'Nach Festplatte C:\VORNAKE' || fail "the last screen did not stay in the terminal"
terminal_restored

echo "setup: 2 in the menu ends it"
type_line "clear; sh $tmp/setup"
wait_for "...2, UM DAS SETUP ABZUBRECHEN"
tm send-keys -t e2e 2
wait_for "STATUS=0"
shows "INSTALLATIONS" && fail "the cleared screen still shows the title"
terminal_restored
echo "terminal host: all checks passed"
