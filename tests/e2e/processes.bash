# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the end-to-end scripts: watching, waiting for and stopping the processes a
# script started.

# A child that has ended but is not yet reaped still answers kill -0; its state tells.
alive() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "${state:0:1}" != Z ]
}

# Stops a process we started, by its id, and reaps it.
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# Polls for something until a generous bound: every 0.1 s, for at most $1 seconds.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
