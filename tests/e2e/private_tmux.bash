# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the terminal end-to-end scripts: a tmux server of the script's own, on the socket
# named by $socket, with its configuration in the temporary folder $tmp, whatever tmux the
# tests themselves run in. close_tmux ends it and removes the folder.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
tmp=$(mktemp -d)
tm() { tmux -L "$socket" -f "$tmp/tmux.conf" "$@"; }
socket_path=  # set once the server runs: tmux leaves its socket behind
close_tmux() {
  tm kill-server >/dev/null 2>&1
  [ -n "$socket_path" ] && rm -f "$socket_path"
  rm -rf "$tmp"
}
terminal=screen-256color
infocmp tmux-256color >/dev/null 2>&1 && terminal=tmux-256color
echo "set -g default-terminal $terminal" >"$tmp/tmux.conf"
