# SPDX-License-Identifier: GPL-2.0-or-later
# Desktop integration, installed with the programs and in the .deb: a desktop entry for each
# program, the icon in the usual hicolor sizes (made from the title picture by titel_convert),
# AppStream metadata, manual pages made by help2man from the programs' own --help (the option
# table itself, so they cannot drift), and the package's copyright and changelog.
set(VORNAKE_APP_ID example.vornake.title)
set(VORNAKE_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/cmake/desktop)
set(VORNAKE_DESKTOP_OUT ${PROJECT_BINARY_DIR}/desktop)
set(VORNAKE_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VORNAKE_DESKTOP_OUTPUTS)

install(FILES ${VORNAKE_DESKTOP_DIR}/example.vornake.title.desktop ${VORNAKE_DESKTOP_DIR}/example.vornake.setup.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VORNAKE_DESKTOP_DIR}/${VORNAKE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(TARGET titel_convert)
  foreach(size ${VORNAKE_ICON_SIZES})
    set(icon ${VORNAKE_DESKTOP_OUT}/icons/${size}x${size}/${VORNAKE_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${VORNAKE_DESKTOP_OUT}/icons/${size}x${size}
                       COMMAND titel_convert to-icon ${PROJECT_SOURCE_DIR}/disk/Titel.dat ${size} ${icon}
                       DEPENDS titel_convert ${PROJECT_SOURCE_DIR}/disk/Titel.dat
                       COMMENT "Icon ${size}x${size} from the title picture" VERBATIM)
    list(APPEND VORNAKE_DESKTOP_OUTPUTS ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

# Manual pages: help2man runs the built programs with --help (in a sanitizer build without the
# leak report at exit); gzip -n keeps the pages the same from build to build. The pages carry the
# installed commands' names, vornake-title and vornake-setup: help2man reads the program's help
# through a small command of that name in the build tree, and the page's include file gives the
# launcher's synopsis.
find_program(VORNAKE_HELP2MAN help2man)
find_program(VORNAKE_GZIP gzip)
if(VORNAKE_HELP2MAN AND VORNAKE_GZIP)
  set(VORNAKE_MAN_PAGES
      "vornake-title|title|VORNAKE title presenter on a modelled DOS PC|${VORNAKE_DESKTOP_DIR}/vornake-title.h2m"
      "vornake-setup|setup|VORNAKE installer on a modelled DOS PC|${VORNAKE_DESKTOP_DIR}/vornake-setup.h2m")
  if(TARGET titel_convert)
    list(APPEND VORNAKE_MAN_PAGES "titel_convert|titel_convert|convert the VORNAKE title picture between PNG and Titel.dat|")
  endif()
  foreach(page ${VORNAKE_MAN_PAGES})
    string(REPLACE "|" ";" parts "${page}")
    list(GET parts 0 command)
    list(GET parts 1 program)
    list(GET parts 2 summary)
    list(GET parts 3 include)
    set(man ${VORNAKE_DESKTOP_OUT}/man/${command}.1)
    set(include_args)
    if(include)
      set(include_args --include=${include})
    endif()
    set(run_for_help $<TARGET_FILE:${program}>)
    if(NOT command STREQUAL program)
      set(run_for_help ${VORNAKE_DESKTOP_OUT}/commands/${command})
      file(GENERATE OUTPUT ${run_for_help} CONTENT "#!/bin/sh\nexec '$<TARGET_FILE:${program}>' \"$@\"\n"
           FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
    add_custom_command(OUTPUT ${man}.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${VORNAKE_DESKTOP_OUT}/man
                       COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                               ${VORNAKE_HELP2MAN} --no-info --section=1 --name=${summary} ${include_args}
                               --version-string=${PROJECT_VERSION} --output=${man} ${run_for_help}
                       COMMAND ${VORNAKE_GZIP} -9nf ${man}
                       DEPENDS ${program} ${include}
                       COMMENT "Manual page of ${command}" VERBATIM)
    list(APPEND VORNAKE_DESKTOP_OUTPUTS ${man}.gz)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(STATUS "help2man or gzip not found: no manual pages (./install-deps installs help2man)")
endif()

# The package's documentation: copyright, and the changelog compressed as Debian keeps it.
if(VORNAKE_GZIP)
  set(changelog ${VORNAKE_DESKTOP_OUT}/doc/changelog)
  add_custom_command(OUTPUT ${changelog}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${VORNAKE_DESKTOP_OUT}/doc
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${changelog}
                     COMMAND ${VORNAKE_GZIP} -9nf ${changelog}
                     DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog VERBATIM)
  list(APPEND VORNAKE_DESKTOP_OUTPUTS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(vornake_desktop_files ALL DEPENDS ${VORNAKE_DESKTOP_OUTPUTS})
