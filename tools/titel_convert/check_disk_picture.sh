#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Keeps the title picture's three forms together: the drawing program, its committed PNG and
# disk/Titel.dat. Each must give the same Titel.dat, and Titel.dat shown as a PNG must give it
# back. Args: titel_art, titel_convert, source folder.
set -eu
art=${1:?titel_art} convert=${2:?titel_convert} top=${3:?source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$art" "$work/drawn.png"
"$convert" to-dat "$work/drawn.png" "$work/drawn.dat"
"$convert" to-dat "$top/tools/titel_convert/art/titel.png" "$work/committed.dat"
"$convert" to-png "$top/disk/Titel.dat" "$work/shown.png"
"$convert" to-dat "$work/shown.png" "$work/shown.dat"
fail=0
cmp -s "$work/drawn.dat" "$top/disk/Titel.dat" || { echo "titel_art no longer draws disk/Titel.dat"; fail=1; }
cmp -s "$work/committed.dat" "$top/disk/Titel.dat" || { echo "art/titel.png and disk/Titel.dat differ"; fail=1; }
cmp -s "$work/shown.dat" "$top/disk/Titel.dat" || { echo "Titel.dat -> PNG -> Titel.dat is not the same file"; fail=1; }
exit $fail
