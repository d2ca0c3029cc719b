#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# SIGTERM, SIGINT and SIGHUP at each phase of a headless run end it cleanly with status 120 and
# "headless: stopped by SIG...": the title's opening and picture, setup's dialogue, a batch
# file's GOTO loop, a long copy (no temporary file left, the old target kept), one long command
# reading a huge file (TYPE into NUL, COMMAND from it) and a host program named by COMSPEC (it
# and what it started are gone when setup has ended). Then a copy killed with SIGKILL leaves
# its temporary file, and the next install clears it; a pipe killed with SIGKILL leaves nothing
# in the temporary folder or on the drives.
# Arguments: title binary, setup binary, source folder. Exit 77 = skipped.
set -u
title=$(readlink -f "${1:?title binary}")
setup=$(readlink -f "${2:?setup binary}")
src=$(readlink -f "${3:?source folder}")
disk="$src/disk"
[ -f "$disk/Titel.dat" ] || { echo "skipped: the distribution disk has no Titel.dat yet"; exit 77; }
env --default-signal=INT true 2>/dev/null || { echo "skipped: env cannot reset signals"; exit 77; }

work=$(mktemp -d)
pid=""
source "$(dirname "$(readlink -f "$0")")/processes.bash"
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  for f in "$work"/run/*.pid; do [ -s "$f" ] && kill -KILL "$(cat "$f")" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$work/err" ] && { echo "--- standard error:"; cat "$work/err"; }
  exit 1
}
# Polls every 0.01 s, for at most $1 seconds, until the command succeeds; gives up early
# when the program under test has ended.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] && alive "$pid" || return 1
    sleep 0.01
  done
}
gone_within() {
  local deadline=$((SECONDS + $1))
  while alive "$2"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.01
  done
}
temporaries() { compgen -G "$work/run/C/.vornake-copy-*" >/dev/null; }
never=86400000  # machine milliseconds (a day): far beyond any run here

# A disk of its own whose -.BAT is $1 (lines separated by |), with the files named after it.
make_disk() {
  rm -rf "$work/run"
  mkdir -p "$work/run/A" "$work/run/C"
  printf '%s\r\n' "${1//|/$'\r\n'}" >"$work/run/A/-.BAT"
}

# Starts a phase; `ready` is the test that says the program is in it.
start_phase() {
  local phase=$1
  rm -rf "$work/run"
  mkdir -p "$work/run/C"
  local program=$setup keys="1 a c j" dos="$work/run/A" extra=()
  case $phase in
    title-opening)
      program=$title dos=$disk keys="snap:$work/run/ready.txt wait:$never"
      ready() { test -s "$work/run/ready.txt"; } ;;
    title-picture)
      program=$title dos=$disk keys="x wait:10 snap:$work/run/ready.txt wait:$never"
      ready() { test -s "$work/run/ready.txt"; } ;;
    setup-dialogue)
      dos=$disk keys="snap:$work/run/ready.txt wait:$never"
      ready() { test -s "$work/run/ready.txt"; } ;;
    batch-loop)
      make_disk 'COPY %1:\MARK.DAT %2:\|:L|GOTO L'
      echo mark >"$work/run/A/MARK.DAT"
      ready() { test -s "$work/run/C/MARK.DAT"; } ;;
    long-type | long-command)
      if [ "$phase" = long-type ]; then make_disk 'COPY %1:\MARK.DAT %2:\|TYPE %1:\GROSS.DAT > NUL'
      else make_disk 'COPY %1:\MARK.DAT %2:\|COMMAND < %1:\GROSS.DAT > NUL'; fi
      echo mark >"$work/run/A/MARK.DAT"
      truncate -s 1T "$work/run/A/GROSS.DAT"  # sparse: read as zeros for minutes
      ready() { test -s "$work/run/C/MARK.DAT"; } ;;
    long-copy)
      make_disk 'COPY %1:\GROSS.DAT %2:\'
      truncate -s "$copy_size" "$work/run/A/GROSS.DAT"
      echo alt >"$work/run/C/GROSS.DAT"
      ready() { temporaries; } ;;
    host-program)
      dos=$disk
      cat >"$work/run/child.sh" <<CHILD
#!/bin/sh
$child_traps
echo \$\$ >"$work/run/child.pid.new" && mv "$work/run/child.pid.new" "$work/run/child.pid"
sh -c 'echo \$\$ >"$work/run/sleep.pid.new" && mv "$work/run/sleep.pid.new" "$work/run/sleep.pid" && exec sleep 300'
CHILD
      chmod +x "$work/run/child.sh"
      extra=(env "COMSPEC=$work/run/child.sh")
      ready() { test -s "$work/run/sleep.pid"; } ;;
  esac
  : >"$work/err"
  "${extra[@]}" env --default-signal=INT,TERM,HUP "$program" --display=none --no-audio --dos-dir="$dos" \
    --drive="C:$work/run/C" --keys="$keys" --idle-limit=$never </dev/null >/dev/null 2>"$work/err" &
  pid=$!
}

# Stops the phase with the signal and checks what is left.
check_stop() {
  local phase=$1 signal=$2
  kill "-$signal" "$pid"
  gone_within 60 "$pid"
  wait "$pid"
  local status=$?
  pid=""
  [ "$status" -eq 120 ] || fail "$phase, SIG$signal: status $status, not 120"
  grep -q "headless: stopped by SIG$signal" "$work/err" || fail "$phase, SIG$signal: no stop message"
  case $phase in
    long-copy)
      ! temporaries || fail "$phase, SIG$signal: a temporary copy file is left: $(ls -a "$work/run/C")"
      [ "$(cat "$work/run/C/GROSS.DAT")" = alt ] || fail "$phase, SIG$signal: the old target was not kept" ;;
    host-program)
      local p
      for p in "$(cat "$work/run/child.pid")" "$(cat "$work/run/sleep.pid")"; do
        gone_within 60 "$p" || fail "$phase, SIG$signal: process $p runs on"
      done ;;
  esac
}

copy_size=256M
child_traps=""  # lines the host program starts with
for phase in title-opening title-picture setup-dialogue batch-loop long-type long-command long-copy host-program; do
  for signal in TERM INT HUP; do
    start_phase "$phase"
    # A copy can be over before it is seen: then again with a larger file.
    while ! within 60 ready; do
      if [ "$phase" = long-copy ] && ! alive "$pid" && [ "$copy_size" != 2G ]; then
        wait "$pid"
        copy_size=$([ "$copy_size" = 256M ] && echo 1G || echo 2G)
        start_phase "$phase"
        continue
      fi
      fail "$phase: the program never got there"
    done
    check_stop "$phase" "$signal"
  done
  echo "ok: $phase stops on SIGTERM, SIGINT and SIGHUP"
done

# A host program that ignores the signal is waited for; a second signal ends setup at once,
# and the program (with what it started) is killed.
# The trap is in the script before setup starts it (setup can reach the hand-off before a later
# edit of the script would land).
child_traps='trap "" TERM' start_phase host-program
within 60 ready || fail "the host program that ignores SIGTERM never started"
kill -TERM "$pid"
sleep 0.5  # time for a wrong early end to show; setup must still be waiting
alive "$pid" || fail "setup did not wait for the host program that ignores SIGTERM"
kill -TERM "$pid"
gone_within 60 "$pid" || fail "a second SIGTERM did not end setup"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 120 ] || fail "second SIGTERM: status $status, not 120"
for p in "$(cat "$work/run/child.pid")" "$(cat "$work/run/sleep.pid")"; do
  gone_within 60 "$p" || fail "second SIGTERM: process $p runs on"
done
echo "ok: a second signal ends the run at once and kills the host program that ignored the first"

# SIGKILL in the middle of a copy onto an old file leaves the temporary file; the next install
# clears it.
start_phase long-copy
within 60 ready || fail "the copy to be killed was never seen"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""
temporaries || fail "no temporary file after SIGKILL (nothing to clear)"
: >"$work/err"
env --default-signal=INT,TERM,HUP "$setup" --display=none --dos-dir="$work/run/A" --drive="C:$work/run/C" \
  --keys="1 a c j" </dev/null >/dev/null 2>"$work/err" || fail "the install after SIGKILL failed"
! temporaries || fail "the temporary file of the killed run is still there"
cmp -s "$work/run/A/GROSS.DAT" "$work/run/C/GROSS.DAT" || fail "the install after SIGKILL did not copy"
echo "ok: the temporary copy of a killed run is cleared by the next install"

# SIGKILL while a pipe's file is written: its name went as soon as it was open, so nothing is
# left in the temporary folder, on A: or on C:.
make_disk 'COPY %1:\MARK.DAT %2:\|TYPE %1:\GROSS.DAT | TYPE CON > NUL'
echo mark >"$work/run/A/MARK.DAT"
truncate -s 256M "$work/run/A/GROSS.DAT"
mkdir -p "$work/tmp"
: >"$work/err"
TMPDIR="$work/tmp" env --default-signal=INT,TERM,HUP "$setup" --display=none --no-audio --dos-dir="$work/run/A" \
  --drive="C:$work/run/C" --keys="1 a c j" --idle-limit=$never </dev/null >/dev/null 2>"$work/err" &
pid=$!
within 60 test -s "$work/run/C/MARK.DAT" || fail "the pipe to be killed was never reached"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""
left=$(ls -A "$work/tmp"; ls -A "$work/run/A" "$work/run/C" | grep -i pipe)
[ -z "$left" ] || fail "a killed pipe left files: $left"
echo "ok: a pipe killed with SIGKILL leaves no file behind"
echo PASS
