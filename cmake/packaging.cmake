# SPDX-License-Identifier: GPL-2.0-or-later
# Installation: the commands vornake-title and vornake-setup in bin/, launchers that start their
# program on the installed disk; the two programs in lib/vornake, the distribution disk in
# share/vornake/disk. CPack makes a .deb of it. The host modules go to lib/vornake/hosts
# (vornake_host_module() in hosts/CMakeLists.txt), where the programs look for them relative to
# themselves.

install(DIRECTORY ${PROJECT_SOURCE_DIR}/disk/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vornake/disk
        PATTERN ".*" EXCLUDE)

# The launchers find the disk relative to themselves, so the installed tree can move; they
# pass every option on, and vornake-title --installed starts the copy setup put on C:.
file(RELATIVE_PATH VORNAKE_BIN_TO_DATA "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CMAKE_INSTALL_DATADIR}")
file(RELATIVE_PATH VORNAKE_BIN_TO_PROGRAMS "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${VORNAKE_PROGRAM_INSTALL_DIR}")
foreach(VORNAKE_PROGRAM title setup)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vornake-launcher.sh.in
                 ${PROJECT_BINARY_DIR}/launchers/vornake-${VORNAKE_PROGRAM} @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/launchers/vornake-${VORNAKE_PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

set(VORNAKE_MAINTAINER "VORNAKE maintainers <maintainers@vornake.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornake)
set(CPACK_PACKAGE_VENDOR "DALVORIEN software")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "title presenter and installer of a DOS game's distribution disk")
# CPack puts the summary first and this below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The two programs of the VORNAKE distribution disk as they ran on a DOS PC with
an EGA or VGA display and the PC speaker, pixel for pixel and tone for tone:
the title presenter with its line-art opening, caption and title picture, and
the installer that copies the game from the disk onto drive C:. They run in a
window, in a terminal or headless for scripts.
.
The title flashes the whole screen many times a second; --gentle-flash shows
those flashes at most three times a second and at lower contrast.")
set(CPACK_PACKAGE_CONTACT "${VORNAKE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORNAKE_MAINTAINER}")
# Debian keeps the games section for packages whose commands live in /usr/games; ours are in
# /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The runtime libraries: dpkg-shlibdeps reads them from every program and module in the
# package, each once with its version. Without it, the libraries the hosts link are named by hand:
# libpng always (the programs), SDL2 with the window and audio modules, ncurses with the terminal.
find_program(VORNAKE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORNAKE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(VORNAKE_RUNTIME_PACKAGES libpng16-16)
  if(VORNAKE_WINDOW AND EXISTS ${PROJECT_SOURCE_DIR}/hosts/window/window_host.cpp)
    list(APPEND VORNAKE_RUNTIME_PACKAGES libsdl2-2.0-0)
  endif()
  if(VORNAKE_TERMINAL AND EXISTS ${PROJECT_SOURCE_DIR}/hosts/terminal/terminal_host.cpp)
    list(APPEND VORNAKE_RUNTIME_PACKAGES libncursesw6)
  endif()
  list(JOIN VORNAKE_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
if(NOT EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/desktop_integration.cmake)
endif()
include(CPack)
