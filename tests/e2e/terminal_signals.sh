#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Signals to the terminal host in a real terminal (a tmux pane of 80x25): SIGTERM, SIGINT and
# SIGHUP in setup's dialogue and in title's graphics opening end the run with status 120 and
# give the terminal back (out of the alternate screen, echo and canonical input on); a host
# program named by COMSPEC, which has the terminal while it runs, gets the signal and is gone
# (with what it started) when setup has ended; and after a SIGKILL, which leaves the terminal
# raw, the next run gives it back cooked.
# Arguments: title binary, setup binary, source folder. Exit 77 when tmux is missing.
set -u
title=$(readlink -f "${1:?title binary}")
setup=$(readlink -f "${2:?setup binary}")
source_dir=$(readlink -f "${3:?source folder}")
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed; skipped"; exit 77; }
grep -rqs "INSTALLATIONS-PROGRAMM" "$source_dir/setup" || { echo "setup has no dialogue; skipped"; exit 77; }

socket="vornake-signals-e2e-$$"
source "$(dirname "$(readlink -f "$0")")/private_tmux.bash"
cleanup() {
  for f in "$tmp"/*.pid; do [ -s "$f" ] && kill -KILL "$(cat "$f")" 2>/dev/null; done
  close_tmux
}
trap cleanup EXIT

# Scripts typed into the pane's shell: a run writes the program's process number first and
# reports its exit status; the modes check prints the terminal's line-discipline flags.
run_script() {  # $1: name, $2: program, $3...: its options
  local name=$1 program=$2
  shift 2
  cat >"$tmp/$name" <<SCRIPT
rm -f "$tmp/program.pid"; sh -c 'echo \$\$ >"$tmp/program.pid"; exec "$program" --display=terminal --no-audio $*'; echo "STATUS=\$?"
SCRIPT
}
run_script title "$title" "--dos-dir=$source_dir/disk"
run_script setup "$setup" "--dos-dir=$source_dir/disk" "--drive=C:$tmp/C"
run_script setup_child "$setup" "--dos-dir=$source_dir/disk" "--drive=C:$tmp/C" '--keys="1 a c j"'
cat >"$tmp/modes" <<SCRIPT
echo "MODES: \$(stty -a | tr -s ' ;' '\n\n' | grep -xE -- '-?(isig|icanon|echo)' | tr '\n' ' ')"
SCRIPT
# The host program: it and the command it runs in the foreground write their numbers.
cat >"$tmp/child.sh" <<CHILD
#!/bin/sh
echo \$\$ >"$tmp/child.pid"
sh -c 'echo \$\$ >"$tmp/sleep.pid.new" && mv "$tmp/sleep.pid.new" "$tmp/sleep.pid" && exec sleep 300'
CHILD
chmod +x "$tmp/child.sh"
mkdir -p "$tmp/C"

fail() {
  echo "FAIL: $*"
  echo "--- the pane shows:"
  tm capture-pane -p -t e2e
  exit 1
}
shows() { tm capture-pane -p -t e2e | grep -qF -- "$1"; }
# Polls every 0.05 s for at most 30 seconds until the test succeeds.
within_30s() {
  local i
  for ((i = 0; i < 600; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
wait_for() { within_30s shows "$1" || fail "'$1' was not shown within 30 seconds"; }
source "$(dirname "$(readlink -f "$0")")/processes.bash"
gone() { ! alive "$1"; }
# C-j ends the line whatever the terminal's modes (a raw terminal does not turn Enter into one).
type_line() { tm send-keys -t e2e -l "$1" && tm send-keys -t e2e C-j; }
terminal_restored() {
  [ "$(tm display -p -t e2e '#{alternate_on}')" = 0 ] || fail "$1: still in the alternate screen"
  type_line "clear; sh $tmp/modes"
  wait_for "MODES: isig icanon echo"
}
program_pid() { within_30s test -s "$tmp/program.pid" || fail "the program never started"; cat "$tmp/program.pid"; }

tm new-session -d -s e2e -x 80 -y 25 "env PS1='$ ' sh" || fail "tmux cannot start"
socket_path=$(tm display -p '#{socket_path}')
wait_for '$'

for signal in TERM INT HUP; do
  type_line "clear; sh $tmp/setup"
  wait_for "...2, UM DAS SETUP ABZUBRECHEN"
  kill "-$signal" "$(program_pid)"
  wait_for "STATUS=120"
  shows "terminal: stopped by SIG$signal" || fail "setup, SIG$signal: no stop message"
  terminal_restored "setup, SIG$signal"

  type_line "clear; sh $tmp/title"
  wait_for "▀"
  kill "-$signal" "$(program_pid)"
  wait_for "STATUS=120"
  shows "terminal: stopped by SIG$signal" || fail "title, SIG$signal: no stop message"
  shows "▀" && fail "title, SIG$signal: the graphics screen stayed in the terminal"
  terminal_restored "title, SIG$signal"
  echo "ok: SIG$signal in setup's dialogue and title's opening"
done

for signal in TERM HUP; do
  rm -f "$tmp/child.pid" "$tmp/sleep.pid"
  type_line "clear; COMSPEC=$tmp/child.sh sh $tmp/setup_child"
  within_30s test -s "$tmp/sleep.pid" || fail "the host program did not start"
  kill "-$signal" "$(program_pid)"
  wait_for "STATUS=120"
  shows "terminal: stopped by SIG$signal" || fail "host program, SIG$signal: no stop message"
  for p in "$(cat "$tmp/child.pid")" "$(cat "$tmp/sleep.pid")"; do
    within_30s gone "$p" || fail "host program, SIG$signal: process $p runs on"
  done
  terminal_restored "host program, SIG$signal"
  echo "ok: SIG$signal while the host program has the terminal"
done

# The suspend key while the host program has the terminal suspends the whole job (the shell
# says so); fg lets both go on, and a stop afterwards still reaches the program. Typed into the
# shell directly, so that setup is the job itself.
state_of() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1; }
rm -f "$tmp/child.pid" "$tmp/sleep.pid" "$tmp/program.pid"
type_line "clear; COMSPEC=$tmp/child.sh sh -c 'echo \$\$ >$tmp/program.pid; exec $setup --display=terminal --no-audio \
--dos-dir=$source_dir/disk --drive=C:$tmp/C --keys=\"1 a c j\"'"
within_30s test -s "$tmp/sleep.pid" || fail "the host program did not start"
sleeper=$(cat "$tmp/sleep.pid")
tm send-keys -t e2e C-z
stopped() { [ "$(state_of "$sleeper")" = T ] && [ "$(state_of "$(program_pid)")" = T ]; }
within_30s stopped || fail "the suspend key did not suspend setup and the host program"
wait_for "Stopped"
type_line "fg"
running() { [ "$(state_of "$sleeper")" = S ] && [ "$(state_of "$(program_pid)")" = S ]; }
within_30s running || fail "fg did not let setup and the host program go on"
kill -TERM "$(program_pid)"
within_30s gone "$sleeper" || fail "after fg and SIGTERM the host program runs on"
within_30s gone "$(program_pid)" || fail "after fg and SIGTERM setup runs on"
type_line 'echo "STATUS=$?"'
wait_for "STATUS=120"
terminal_restored "suspended and continued host program"
echo "ok: the suspend key and fg while the host program has the terminal"

# SIGKILL leaves the terminal raw and in the alternate screen; the next run puts both right.
type_line "clear; sh $tmp/setup"
wait_for "...2, UM DAS SETUP ABZUBRECHEN"
kill -KILL "$(program_pid)"
wait_for "STATUS=137"
type_line "clear; sh $tmp/setup"
wait_for "...2, UM DAS SETUP ABZUBRECHEN"
tm send-keys -t e2e 2
wait_for "STATUS=0"
terminal_restored "the run after SIGKILL"
echo "ok: the run after a SIGKILL gives the terminal back cooked"
echo PASS
