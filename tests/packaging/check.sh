#!/usr/bin/env bash
# The desktop integration and the Debian package, checked with Debian's own validators.
# Use: check.sh STEP BUILD_DIR SOURCE_DIR, STEP one of
#   desktop-entries  desktop-file-validate on both desktop entries
#   metainfo         appstreamcli validate (offline) on the AppStream metadata
#   install-tree     cmake --install into a fresh folder: entries, icons, metadata and manual pages
#                    where they belong, the pages made from the programs' own --help
#   deb              the .deb made by CPack, clean of errors under lintian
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
      for page in title setup vornake-title vornake-setup; do [ -f "$man/$page.1.gz" ] || fail "no manual page $page.1"; done
      # Made from the option table: every option --help lists is in the page.
      for program in title setup; do
        page=$(zcat "$man/$program.1.gz" | sed 's/\\-/-/g')
        for option in $("$build/$program/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
          grep -q -- "$option" <<<"$page" || fail "$program.1 lacks $option"
        done
      done
      [ "$(zcat "$man/vornake-title.1.gz")" = ".so man1/title.1" ] || fail "vornake-title.1 is not title.1"
    else
      echo "note: help2man is not installed, so there are no manual pages to check"
    fi
    ;;
  deb)
    need lintian
    need dpkg-deb
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
    deb=$(ls "$work"/*.deb)
    lintian --fail-on error "$deb"; status=$?
    [ $status -eq 0 ] || fail "lintian finds errors in $(basename "$deb")"
    ;;
  *) fail "unknown step $step" ;;
esac
echo "ok: $step"
