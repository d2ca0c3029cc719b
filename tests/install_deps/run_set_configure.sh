#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A build with only what ./install-deps installs: configuring with the tests' and benchmarks'
# packages hidden works, leaves the tests and benchmarks out and says so in one line, and still
# makes the programs; asking for the tests by name without their package is an error; with
# everything there nothing is left out but what this machine lacks.
# Usage: run_set_configure.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hide_test_packages=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# configure NAME ARGS...: configures a fresh tree; leaves its status and output.
configure() {
  local name=$1
  shift
  status=0
  cmake -S "$source_dir" -B "$work/$name" -G Ninja "$@" >"$work/$name.log" 2>&1 || status=$?
  left_out=$(grep -- '-- Left out for want of packages: ' "$work/$name.log")
}

configure run-set "${hide_test_packages[@]}"
[ "$status" -eq 0 ] || fail "configuring with only the run set ended with $status: $(tail -5 "$work/run-set.log")"
[ "$(grep -c 'Left out' <<<"$left_out")" -eq 1 ] || fail "not one line on what was left out: '$left_out'"
grep -q 'the tests (GoogleTest)' <<<"$left_out" || fail "the line does not name the tests: $left_out"
grep -q 'the benchmarks (Google Benchmark' <<<"$left_out" || fail "the line does not name the benchmarks: $left_out"
grep -q './install-deps --for-tests installs them' <<<"$left_out" || fail "the line does not say what installs them"
targets=$(ninja -C "$work/run-set" -t targets all 2>/dev/null)
for t in title/title setup/setup; do grep -q "^$t:" <<<"$targets" || fail "the run-set build does not make $t"; done
grep -q "^tests/vornake_tests:" <<<"$targets" && fail "the run-set build still makes the tests"

configure insisting "${hide_test_packages[@]}" -DVORNAKE_TESTS=ON
[ "$status" -ne 0 ] || fail "VORNAKE_TESTS=ON without GoogleTest configured anyway"

configure everything
[ "$status" -eq 0 ] || fail "configuring with everything ended with $status"
if [ -f /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake ]; then
  [ -z "$left_out" ] || fail "with every package here, still: $left_out"
fi

[ "$failures" -eq 0 ] && echo "ok: a build with only the run set configures and says what it left out"
exit $((failures > 0))
