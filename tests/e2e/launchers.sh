#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The installed tree's launchers: options pass through (a caller's --dos-dir replaces the
# disk), vornake-setup installs on C:, and both `vornake-title --installed` and the installed
# program with `--dos-dir=~/...` start the installed copy; without one, --installed says so.
# Arguments: title binary, setup binary, source folder. Exit 77 = skipped.
set -u
title=$(readlink -f "${1:?title binary}")
build=$(dirname "$(dirname "$title")")

command -v cmake >/dev/null 2>&1 || { echo "skipped: no cmake"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; echo "FAIL: install"; exit 1; }
bin="$work/prefix/bin"
programs="$work/prefix/lib/vornake"
mkdir -p "$work/home" "$work/elsewhere"
cd "$work/elsewhere" || exit 1

fail=0
# expect STATUS TEXT COMMAND...: runs headless with HOME in the work folder and no
# XDG_DATA_HOME, so drive C: is ~/.local/share/vornake/C there.
expect() {
  local want=$1 text=$2
  shift 2
  local out status
  out=$(env -u XDG_DATA_HOME HOME="$work/home" "$@" 2>&1 </dev/null)
  status=$?
  if [ "$status" != "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $* ended with $status (expected $want) and said: $out"
    fail=1
  fi
}

headless=(--display=none --no-audio --idle-limit=1000)
installed="$work/home/.local/share/vornake/C/VORNAKE"
expect 2 "no installed copy in $installed; install it first with vornake-setup" \
  "$bin/vornake-title" --installed "${headless[@]}" --keys="x x"
expect 2 "use vornake-title --installed" "$bin/vornake-setup" --installed
expect 0 "--installed" "$bin/vornake-title" --help
expect 0 "--dos-dir" "$bin/vornake-setup" --help
expect 0 "" "$bin/vornake-title" "${headless[@]}" --keys="x x"
# The caller's --dos-dir replaces the launcher's: here a folder without Titel.dat (error 53),
# which the hint names.
expect 53 "Error 53" "$bin/vornake-title" "${headless[@]}" --dos-dir="$work/elsewhere" --keys="x x"
expect 53 "title: no Titel.dat in $work/elsewhere; start it in the disk's folder" \
  "$bin/vornake-title" "${headless[@]}" --dos-dir="$work/elsewhere" --keys="x x"
expect 2 "--dos-dir: $work/missing: no such folder" "$bin/vornake-title" --dos-dir="$work/missing"

expect 0 "" "$bin/vornake-setup" "${headless[@]}" --keys="1 a c j"
[ -f "$installed/TITEL.DAT" ] || { echo "FAIL: setup did not install into $installed"; fail=1; }
expect 0 "" "$bin/vornake-title" --installed "${headless[@]}" --keys="x x"
expect 0 "" "$programs/title" --dos-dir="~/.local/share/vornake/C/VORNAKE" "${headless[@]}" --keys="x x"
# With XDG_DATA_HOME the installed copy is looked for where setup put it then.
mkdir -p "$work/data/vornake/C"
cp -r "$installed" "$work/data/vornake/C/"
rm -rf "$work/home/.local"
out=$(XDG_DATA_HOME="$work/data" HOME="$work/home" "$bin/vornake-title" --installed "${headless[@]}" --keys="x x" 2>&1)
[ $? = 0 ] || { echo "FAIL: --installed with XDG_DATA_HOME: $out"; fail=1; }

[ "$fail" = 0 ] && echo "ok: launchers pass options on and start the installed copy"
exit "$fail"
