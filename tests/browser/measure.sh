#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Measures the web page: what it loads (raw and gzip-compressed), page load to the first
# frame in headless chromium, the unpaced opening beside the native title in the same run,
# and the share of a core a program waiting at a key takes. Not a test: the figures depend on
# the machine. Builds nothing; run after the release and browser presets have been built.
# Use: tests/browser/measure.sh [work folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=${1:-$top/build/release/tests/browser}
mkdir -p "$work"
cp "$here"/package.json "$here"/package-lock.json "$here"/*.mjs "$work"/
[ -d "$work/node_modules/playwright-core" ] || (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
cd "$work" && exec node measure.mjs "$top/build/browser/web" "$top/build/release/title/title" "$top/disk"
