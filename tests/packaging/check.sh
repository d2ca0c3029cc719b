#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The desktop integration and the Debian package, checked with Debian's own validators.
# Use: check.sh STEP BUILD_DIR SOURCE_DIR, STEP one of
#   desktop-entries  desktop-file-validate on both desktop entries
#   metainfo         appstreamcli validate (offline) on the AppStream metadata, its licence
#   install-tree     cmake --install into a fresh folder: the commands vornake-title and
#                    vornake-setup in bin/ and no bare title or setup, the programs in
#                    lib/vornake, entries, icons, metadata and manual pages where they belong,
#                    the pages made from the programs' own --help
#   deb              the .deb made by CPack, clean of errors and warnings under lintian, each
#                    library once in its Depends, its copyright file naming the licence
# Exit 77 (skipped) when the step's tool is not installed.
set -u
step=${1:?step} build=${2:?build folder} src=${3:?source folder}
desktop="$src/cmake/desktop"
entries=("$desktop/example.vornake.title.desktop" "$desktop/example.vornake.setup.desktop")
metainfo="$desktop/example.vornake.title.metainfo.xml"
need() { command -v "$1" >/dev/null 2>&1 || { echo "skipped: $1 is not installed"; exit 77; }; }
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $step in
  desktop-entries)
    need desktop-file-validate
    out=$(desktop-file-validate "${entries[@]}" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
    ;;
  metainfo)
    need appstreamcli
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
    grep -q '<project_license>GPL-2.0-or-later</project_license>' "$metainfo" || fail "the metadata names no GPL-2.0-or-later"
    # Only the installed commands are provided, never a bare title or setup.
    provided=$(sed -n 's/.*<binary>\(.*\)<\/binary>.*/\1/p' "$metainfo" | sort | tr '\n' ' ')
    [ "$provided" = "vornake-setup vornake-title " ] || fail "the metadata provides the commands: $provided"
    # Every launchable names a desktop entry of ours.
    for id in $(sed -n 's/.*<launchable type="desktop-id">\(.*\)<\/launchable>.*/\1/p' "$metainfo"); do
      [ -f "$desktop/$id" ] || fail "the metadata launches $id, which is not one of our desktop entries"
    done
    ;;
  install-tree)
    need desktop-file-validate
    prefix="$work/usr"
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
    share="$prefix/share"
    for f in applications/example.vornake.title.desktop applications/example.vornake.setup.desktop \
             metainfo/example.vornake.title.metainfo.xml doc/vornake/copyright doc/vornake/changelog.gz; do
      [ -f "$share/$f" ] || fail "not installed: share/$f"
    done
    desktop-file-validate "$share"/applications/*.desktop || fail "the installed desktop entries"
    # The commands: the two launchers (and the picture converter) in bin/, no bare program names
    # there; the programs themselves beside their host modules.
    bin_names=$(ls "$prefix/bin" | sort | tr '\n' ' ')
    [ "$bin_names" = "titel_convert vornake-setup vornake-title " ] || [ "$bin_names" = "vornake-setup vornake-title " ] ||
      fail "bin/ holds: $bin_names"
    for program in title setup; do
      [ -x "$prefix/lib/vornake/$program" ] || fail "not installed: lib/vornake/$program"
      # Each desktop entry names the window class its program gives its window.
      class=$(sed -n 's/^StartupWMClass=//p' "$share/applications/example.vornake.$program.desktop")
      [ "$class" = "example.vornake.$program" ] || fail "example.vornake.$program.desktop: StartupWMClass '$class'"
    done
    # The host modules the build made, where the installed programs look for them.
    for module in "$build"/lib/vornake/hosts/vornake-*.so; do
      [ -f "$module" ] || continue
      [ -f "$prefix/lib/vornake/hosts/$(basename "$module")" ] || fail "not installed: lib/vornake/hosts/$(basename "$module")"
    done
    for size in 16 22 24 32 48 64 128 256; do
      icon="$share/icons/hicolor/${size}x${size}/apps/example.vornake.title.png"
      [ -f "$icon" ] || fail "no ${size}x${size} icon"
      # The PNG header's width and height (bytes 17-24, big-endian).
      w=$(od -An -tu4 --endian=big -j16 -N4 "$icon" | tr -d ' ')
      h=$(od -An -tu4 --endian=big -j20 -N4 "$icon" | tr -d ' ')
      [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
    done
    if command -v help2man >/dev/null 2>&1; then
      man="$share/man/man1"
      for page in vornake-title vornake-setup; do [ -f "$man/$page.1.gz" ] || fail "no manual page $page.1"; done
      for page in title setup; do [ ! -e "$man/$page.1.gz" ] || fail "a manual page under the bare name $page.1"; done
      # Made from the option table: every option --help lists is in the page, under the command's name.
      for program in title setup; do
        page=$(zcat "$man/vornake-$program.1.gz" | sed 's/\\-/-/g')
        grep -q "^vornake-$program - " <<<"$page" || fail "vornake-$program.1 is not named vornake-$program"
        for option in $("$build/$program/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
          grep -q -- "$option" <<<"$page" || fail "vornake-$program.1 lacks $option"
        done
      done
    else
      echo "note: help2man is not installed, so there are no manual pages to check"
    fi
    ;;
  deb)
    need lintian
    need dpkg-deb
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
    deb=$(ls "$work"/*.deb)
    lintian --fail-on error,warning "$deb"; status=$?
    [ $status -eq 0 ] || fail "lintian finds errors or warnings in $(basename "$deb")"
    # Each library once in Depends, whatever versions shlibdeps found.
    depends=$(dpkg-deb -f "$deb" Depends)
    names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -v '^$')
    twice=$(sort <<<"$names" | uniq -d | tr '\n' ' ')
    [ -z "$twice" ] || fail "Depends names $twice more than once: $depends"
    # No bare command names on the system.
    dpkg-deb -c "$deb" | grep -E '\./usr/bin/(title|setup)$' && fail "the package puts a bare title or setup in /usr/bin"
    # The copyright file in Debian's machine-readable format, naming the licence and the fonts'.
    dpkg-deb -x "$deb" "$work/unpacked"
    copyright="$work/unpacked/usr/share/doc/vornake/copyright"
    head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
      fail "the copyright file is not in the machine-readable format"
    grep -q '^License: GPL-2+$' "$copyright" || fail "the copyright file does not name GPL-2+"
    grep -q 'GPL-2.0-or-later' "$copyright" || fail "the copyright file does not name GPL-2.0-or-later"
    grep -q 'console-data' "$copyright" || fail "the copyright file does not name the fonts' origin"
    grep -qi 'unspecified\|all rights' "$copyright" && fail "the copyright file still reserves all rights"
    ;;
  *) fail "unknown step $step" ;;
esac
echo "ok: $step"
