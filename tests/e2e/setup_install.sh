#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# setup in a real terminal (tmux, the terminal host): the dialogue answered key by key, the
# hand-off, and "-.BAT" installing from the distribution disk into a C: folder of its own.
# Arguments: title binary, setup binary, source folder. Exit 77 = skipped.
set -u
setup=$(readlink -f "${2:?setup binary}")
src=$(readlink -f "${3:?source folder}")
disk="$src/disk"

command -v tmux >/dev/null 2>&1 || { echo "skipped: no tmux"; exit 77; }
# Without a terminal host the program says so and runs headless instead.
if "$setup" --display=terminal --keys=2 --dos-dir="$disk" </dev/null 2>&1 | grep -q "no terminal display built in"; then
  echo "skipped: setup has no terminal host"; exit 77
fi
[ -f "$disk/Titel.dat" ] || { echo "skipped: the distribution disk has no Titel.dat yet"; exit 77; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX  # a server of its own, whether or not this runs inside tmux
work=$(mktemp -d)
sock="vornake-setup-e2e-$$"
tm() { tmux -L "$sock" -f "$work/tmux.conf" "$@"; }
socket_path=
cleanup() {
  tm kill-server >/dev/null 2>&1
  [ -n "$socket_path" ] && rm -f "$socket_path"
  rm -rf "$work"
}
trap cleanup EXIT
terminal=screen-256color
infocmp tmux-256color >/dev/null 2>&1 && terminal=tmux-256color
echo "set -g default-terminal $terminal" >"$work/tmux.conf"
mkdir -p "$work/C"
cat > "$work/run.sh" <<RUN
#!/bin/sh
cd "$disk" || exit 1
"$setup" --display=terminal --no-audio --drive="C:$work/C"
echo \$? > "$work/status"
sleep 600
RUN
chmod +x "$work/run.sh"

tm new-session -d -x 80 -y 25 "$work/run.sh" || { echo "skipped: tmux cannot start a session"; exit 77; }
socket_path=$(tm display -p '#{socket_path}' 2>/dev/null)

# Waits (up to a minute) until the terminal shows `text`.
wait_for() {
  for _ in $(seq 1 600); do
    if tm capture-pane -p 2>/dev/null | grep -qF -- "$1"; then return 0; fi
    [ -f "$work/status" ] && break
    sleep 0.1
  done
  echo "FAIL: the terminal never showed '$1'"; tm capture-pane -p; exit 1
}

wait_for "INSTALLATIONS-PROGRAMM"
tm send-keys 1
wait_for "Diskettenlaufwerkbuchstabe eingeben"
tm send-keys a
wait_for "Festplattenlaufwerkbuchstabe eingeben"
tm send-keys c
wait_for "korrekt angegeben"
tm send-keys j

for _ in $(seq 1 600); do [ -f "$work/status" ] && break; sleep 0.1; done
[ -f "$work/status" ] || { echo "FAIL: setup did not end"; tm capture-pane -p; exit 1; }
status=$(cat "$work/status")
[ "$status" = 0 ] || { echo "FAIL: setup ended with $status"; tm capture-pane -p; exit 1; }

cmp "$disk/Titel.dat" "$work/C/VORNAKE/TITEL.DAT" || { echo "FAIL: TITEL.DAT not installed"; exit 1; }
cmp "$disk/VORNAKE/LIESMICH.TXT" "$work/C/VORNAKE/LIESMICH.TXT" || { echo "FAIL: LIESMICH.TXT not installed"; exit 1; }
found=$(cd "$work/C" && find . | sort | tr '\n' ' ')
[ "$found" = ". ./VORNAKE ./VORNAKE/LIESMICH.TXT ./VORNAKE/TITEL.DAT " ] || { echo "FAIL: installed tree is $found"; exit 1; }
echo "ok: installed through the terminal host"
