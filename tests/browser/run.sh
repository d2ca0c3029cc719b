#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The web page's tests in the system's headless chromium (page_test.mjs, visitor_test.mjs). playwright-core
# comes from the npm registry as pinned by package-lock.json, into a folder of the build tree;
# it downloads no browser. Arguments: the page's folder (build/browser/web), the native title
# binary, the disk folder, a work folder. Exit 77 = skipped.
set -u
web=$(readlink -f "${1:?page folder}")
title=$(readlink -f "${2:?title binary}")
disk=$(readlink -f "${3:?disk folder}")
work=${4:?work folder}
here=$(cd "$(dirname "$0")" && pwd)

[ -f "$web/vornake.js" ] && [ -f "$web/vornake.wasm" ] || {
  echo "skipped: the page is not built (cmake --preset browser && cmake --build --preset browser)"; exit 77; }
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || { echo "skipped: no node and npm"; exit 77; }
if [ -z "${VORNAKE_CHROMIUM:-}" ] && ! command -v chromium >/dev/null 2>&1; then
  echo "skipped: no chromium"; exit 77
fi

mkdir -p "$work"
cp "$here"/package.json "$here"/package-lock.json "$here"/*.mjs "$work"/
if ! cmp -s "$here/package-lock.json" "$work/node_modules/.vornake-lock" 2>/dev/null; then
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error) || { echo "FAIL: npm ci"; exit 1; }
  cp "$here/package-lock.json" "$work/node_modules/.vornake-lock"
fi
cd "$work" || exit 1
node page_test.mjs "$web" "$title" "$disk" || exit $?
exec node visitor_test.mjs "$web"
