#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The headless path loads no window, terminal, audio, video or picture library: neither program links one,
# and a headless run opens none (the dynamic loader's own trace tells). Asking for a terminal
# when its module is missing says so on one line and runs headless.
# Arguments: title binary, setup binary, source folder.
set -u
title=$(realpath "${1:?title binary}")
setup=$(realpath "${2:?setup binary}")
source=$(realpath "${3:?source folder}")
host_libraries='libSDL2|libncurses|libtinfo|libasound|libpulse|libX11|libwayland|libavcodec|libavformat|libswscale|libglib|vornake-'
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in "$title" "$setup"; do
  if LD_TRACE_LOADED_OBJECTS=1 "$program" | grep -E "$host_libraries"; then
    echo "FAIL: $(basename "$program") links the host libraries above"; fail=1
  fi
done

LD_DEBUG=files "$title" --display=none --dos-dir="$source/disk" --keys "x x" 2>"$work/trace"
status=$?
[ "$status" = 0 ] || { echo "FAIL: headless title ended with $status"; fail=1; }
if grep -E "file=[^ ]*($host_libraries)" "$work/trace"; then
  echo "FAIL: the headless run loaded the libraries above"; fail=1
fi

mkdir "$work/no-modules"
VORNAKE_MODULE_DIR="$work/no-modules" "$title" --display=terminal --dos-dir="$source/disk" --keys "x x" \
  </dev/null >/dev/null 2>"$work/err"
status=$?
[ "$status" = 0 ] || { echo "FAIL: title without its terminal module ended with $status"; cat "$work/err"; fail=1; }
grep -q "^title: no terminal display here (vornake-terminal.so is not installed (looked in $work/no-modules)); running headless$" \
  "$work/err" || { echo "FAIL: no clear notice of the missing module:"; cat "$work/err"; fail=1; }
exit $fail
