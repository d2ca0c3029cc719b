#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The services and programs use only the C++ standard library, and only services/platform/
# reads the PC model's record: a host library, a POSIX header or a direct reach into the
# model anywhere else is a build error in spirit, so it fails this test.
set -u
top=${1:?source folder}
cd "$top" || exit 2
fail=0
bad_includes='#include *[<"](SDL|curses|ncurses|png|CLI/|unistd|sys/|fcntl|dirent|termios|signal\.h|pthread|emscripten)'
if grep -rnE "$bad_includes" services title setup; then
  echo "host or POSIX headers above are outside hosts/"; fail=1
fi
if grep -rn 'pc::machine\b\|pc::machine\.' services title setup | grep -v '^services/platform/'; then
  echo "only services/platform/ may touch the PC model's record"; fail=1
fi
if grep -rn '#include "services/platform/' title setup; then
  echo "programs call services, never the platform"; fail=1
fi
# Each program's main.cpp is the executable's entry and hands the program to the host runner.
if grep -rn '#include "hosts/' services title setup | grep -v '^\(title\|setup\)/main\.cpp:'; then
  echo "services and programs never know the host"; fail=1
fi
# The programs carry hosts/common and hosts/headless; window, terminal, audio and video
# libraries are only reached through the modules (audio_device.cpp is the audio module's source).
if grep -rnE '#include *[<"](SDL|curses|ncurses|term\.h|libav|libsw)' hosts/common hosts/headless | grep -v '^hosts/common/audio_device\.cpp:'; then
  echo "only the window, terminal, audio and video modules may use their libraries"; fail=1
fi
# The page's toolchain headers stay in the browser host, and the browser host uses none of the
# native hosts' libraries.
if grep -rnE '#include *[<"]emscripten' hosts | grep -v '^hosts/browser/'; then
  echo "only hosts/browser/ builds against the page's toolchain"; fail=1
fi
if grep -rnE '#include *[<"](SDL|curses|ncurses|png|unistd|sys/|signal\.h|pthread|libav|libsw)' hosts/browser; then
  echo "the browser host uses no native host library"; fail=1
fi
exit $fail
