#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A batch file is read line by line from its file, in bounded memory: setup hands over to a
# -.BAT of 100 MB (EXIT 0 on its second line, then empty lines) under a limit of 256 MB of
# address space, a -.BAT that goes on through 4 MB of lines of every length to its end, and
# COPY CON and TYPE CON taking 200 MB of lines from redirected input in the same limit.
# Arguments: title binary, setup binary, source folder.
set -u
setup=$(readlink -f "${2:?setup binary}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$work/err" ] && { echo "--- standard error:"; cat "$work/err"; }
  exit 1
}
# The address sanitizer reserves terabytes of address space for its shadow, so a sanitized
# build runs without the limit (its memory is checked in the optimised build).
limit_kb=262144
[ -n "${ASAN_OPTIONS:-}" ] && limit_kb=unlimited
run_setup() {
  ( ulimit -v "$limit_kb"
    "$setup" --display=none --no-audio --dos-dir="$work/A" --drive="C:$work/C" --keys="1 a c j" \
      --idle-limit=86400000 </dev/null >"$work/out" 2>"$work/err" )
}

mkdir -p "$work/A" "$work/C"
printf '@ECHO OFF\r\nEXIT 0\r\n' >"$work/A/-.BAT"
head -c 100000000 /dev/zero | tr '\0' '\n' >>"$work/A/-.BAT"
run_setup
status=$?
[ "$status" -eq 0 ] || fail "the 100 MB batch file ended with $status, not 0"
echo "ok: a 100 MB batch file runs in 256 MB"

# Lines of 1 to 4,096 bytes, then the last one: every line is read through to its end.
{
  printf '@ECHO OFF\r\n'
  for i in $(seq 1 2000); do printf 'REM %*s\r\n' $((i * 2)) x; done
  printf 'ECHO fertig\r\nEXIT 3\r\n'
} >"$work/A/-.BAT"
run_setup
status=$?
[ "$status" -eq 3 ] || fail "the batch file of long lines ended with $status, not 3"
grep -q '^fertig' "$work/out" || fail "the batch file of long lines did not reach its end: $(tail -3 "$work/out")"
echo "ok: a batch file of long lines runs to its end"
yes $'zeile\r' | head -n 28571428 >"$work/A/VIEL.TXT"
printf '@ECHO OFF\r\nTYPE CON < VIEL.TXT > NUL\r\nCOPY CON C:\\KOPIE.TXT < VIEL.TXT > NUL\r\nEXIT 4\r\n' >"$work/A/-.BAT"
run_setup
status=$?
[ "$status" -eq 4 ] || fail "TYPE CON and COPY CON of 200 MB ended with $status, not 4"
cmp -s "$work/A/VIEL.TXT" "$work/C/KOPIE.TXT" || fail "COPY CON did not copy the 200 MB of lines"
echo "ok: TYPE CON and COPY CON take 200 MB of lines in 256 MB"
echo PASS
