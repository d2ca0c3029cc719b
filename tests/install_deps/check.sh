#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What ./install-deps asks apt for, with apt-get, dpkg-query and sudo stood in for by scripts on
# PATH that write down what they were asked and report nothing installed: the run set holds what
# building and running need and none of the packages of the tests, the web page, the benchmarks
# or the package checks; --for-tests adds those; nothing is asked for when everything is there.
# Usage: check.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of the script beside fonts already unpacked, so the console-data archive is not fetched.
mkdir -p "$work/tree/.deps/fonts" "$work/stubs"
cp "$source_dir/install-deps" "$work/tree/"
for f in cp865-8x8 cp865-8x14 cp850-8x8 cp850-8x14; do : > "$work/tree/.deps/fonts/$f.psf"; done

cat > "$work/stubs/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >> "$STUB_LOG"
STUB
cat > "$work/stubs/dpkg-query" <<'STUB'
#!/bin/sh
# Every package is missing unless STUB_INSTALLED says all are there.
[ "${STUB_INSTALLED:-no}" = yes ] && printf 'install ok installed' && exit 0
exit 1
STUB
cat > "$work/stubs/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
chmod +x "$work/stubs/"*

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs install-deps with ARGS; leaves the packages of its apt-get install in $asked, its status
# in $status.
run_install_deps() {
  : > "$work/apt.log"
  status=0
  STUB_LOG="$work/apt.log" PATH="$work/stubs:$PATH" "$work/tree/install-deps" "$@" \
    > "$work/out" 2>&1 || status=$?
  asked=$(sed -n 's/.*install -y -qq --no-install-recommends //p' "$work/apt.log" | tr ' ' '\n' | sort -u)
}

has() { grep -qx -- "$1" <<< "$asked"; }

run_set="build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libcli11-dev
  libncurses-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev help2man"
test_set="googletest libgtest-dev libgmock-dev libbenchmark-dev liballegro4-dev clang x11-utils
  libclang-rt-dev emscripten chromium xvfb xdotool imagemagick tmux ffmpeg
  desktop-file-utils appstream lintian"

# The run set: everything building and running need, nothing else.
run_install_deps
[ "$status" -eq 0 ] || fail "install-deps ended with $status: $(cat "$work/out")"
for p in $run_set; do has "$p" || fail "the run set does not ask for $p"; done
for p in $test_set nodejs npm; do has "$p" && fail "the run set asks for $p, which only the tests need"; done

# --for-tests: the run set and the tests' packages.
run_install_deps --for-tests
[ "$status" -eq 0 ] || fail "install-deps --for-tests ended with $status: $(cat "$work/out")"
for p in $run_set $test_set; do has "$p" || fail "--for-tests does not ask for $p"; done

# Everything installed already: apt-get is not asked to install anything.
for args in "" "--for-tests"; do
  # node and npm are looked up as commands; where the machine has none they are still asked for.
  STUB_INSTALLED=yes run_install_deps $args
  leftover=$(grep -vx -e nodejs -e npm <<< "$asked" || true)
  [ -z "$leftover" ] || fail "with everything installed, install-deps $args asks for: $leftover"
done

# An unknown option is refused with status 2 before anything is asked.
run_install_deps --for-everything
[ "$status" -eq 2 ] || fail "an unknown option ended with $status, not 2"
[ -s "$work/apt.log" ] && fail "an unknown option still ran apt-get: $(cat "$work/apt.log")"

[ "$failures" -eq 0 ] && echo "install-deps: run set and test set as expected"
exit $((failures > 0))
