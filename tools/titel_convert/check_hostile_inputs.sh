#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The converter never waits on or reads without end what is not a regular file, and shows a
# huge Titel.dat as title reads it: only as far as its 8001 numbers, in blocks.
# Args: titel_convert, source folder.
set -u
convert=${1:?titel_convert} top=${2:?source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# Each refusal: status 1 and a message that names the file (a timeout would be a hang).
mkfifo "$work/pipe.dat"
for args in "to-png $work/pipe.dat $work/out.png" "to-dat $work/pipe.dat $work/out.dat" \
            "to-png /dev/zero $work/out.png" "to-dat /dev/zero $work/out.dat"; do
  # shellcheck disable=SC2086
  message=$(timeout 60 "$convert" $args 2>&1 >/dev/null)
  status=$?
  if [ $status -ne 1 ] || [[ $message != *"is not a regular file"* ]]; then
    echo "titel_convert $args: status $status, message: $message"; fail=1
  fi
done

# A Titel.dat followed by a 1 GB hole: the same picture as the file alone.
cp "$top/disk/Titel.dat" "$work/huge.dat"
truncate -s 1G "$work/huge.dat"
timeout 60 "$convert" to-png "$top/disk/Titel.dat" "$work/plain.png" &&
  timeout 60 "$convert" to-png "$work/huge.dat" "$work/huge.png" &&
  cmp -s "$work/plain.png" "$work/huge.png" || { echo "a Titel.dat with 1 GB after it shows another picture"; fail=1; }
exit $fail
