# SPDX-License-Identifier: GPL-2.0-or-later
# The web page (the `browser` preset): both programs, the host parts they share with the native
# hosts and the browser host in one WebAssembly module, written with the page's own files to
# build/browser/web/. The distribution disk is built in; C: lives in the browser's IndexedDB.
# Threads, host programs and modules, the SDL and curses hosts, CLI11 and libpng stay out.
# The preset compiles with -mbulk-memory: filling and copying memory (a new screen's pixel
# buffers, the machine's memory at power-on) are then single instructions, not loops that the
# browser's quick first compilation of a function runs slowly.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "VORNAKE_BROWSER needs the emscripten toolchain: cmake --preset browser")
endif()

set(_common ${CMAKE_CURRENT_SOURCE_DIR}/common)
add_library(vornake_hosts STATIC
  ${_common}/audio_live.cpp ${_common}/audio_output.cpp ${_common}/audio_render.cpp ${_common}/bios_keys.cpp
  ${_common}/cp437.cpp ${_common}/flash_filter.cpp ${_common}/key_record.cpp ${_common}/key_script.cpp
  ${_common}/option_values.cpp
  ${_common}/output_file.cpp ${_common}/path_checks.cpp
  ${_common}/written_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/browser/browser_keys.cpp ${CMAKE_CURRENT_SOURCE_DIR}/browser/browser_snapshot.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/browser/screen_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/browser/no_host_programs.cpp)
target_include_directories(vornake_hosts PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vornake_hosts PUBLIC vornake_services PRIVATE vornake_warnings)

# The native programs are not part of the page (the runner's command line, host processes
# and modules do not port); their targets link but are not built by the preset.
function(vornake_program target)
  set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
endfunction()

set(VORNAKE_WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(_page ${CMAKE_CURRENT_SOURCE_DIR}/browser/page)
add_executable(vornake_web ${CMAKE_CURRENT_SOURCE_DIR}/browser/browser_host.cpp
                           ${CMAKE_CURRENT_SOURCE_DIR}/browser/browser_main.cpp)
target_link_libraries(vornake_web PRIVATE vornake_title vornake_setup vornake_hosts vornake_warnings)
set_target_properties(vornake_web PROPERTIES OUTPUT_NAME vornake SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${VORNAKE_WEB_DIR})
target_link_options(vornake_web PRIVATE
  -fexceptions
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=createVornake -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=16777216 -sTOTAL_STACK=1048576
  -sFORCE_FILESYSTEM -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','cwrap','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  "-sEXPORTED_FUNCTIONS=['_malloc','_free']" --no-entry "-sASYNCIFY_IMPORTS=['vornake_page_yield']"
  --embed-file ${PROJECT_SOURCE_DIR}/disk@/disk
  --js-library ${CMAKE_CURRENT_SOURCE_DIR}/browser/browser_library.js)
set_property(TARGET vornake_web APPEND PROPERTY LINK_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/browser/browser_library.js)

# The page's own files beside the module.
file(GLOB _page_files CONFIGURE_DEPENDS ${_page}/*)
set(_page_outputs)
foreach(_f ${_page_files})
  get_filename_component(_name ${_f} NAME)
  add_custom_command(OUTPUT ${VORNAKE_WEB_DIR}/${_name}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_f} ${VORNAKE_WEB_DIR}/${_name}
                     DEPENDS ${_f})
  list(APPEND _page_outputs ${VORNAKE_WEB_DIR}/${_name})
endforeach()
# The project's README beside the page, which links to it (as text: browsers show it as it is).
add_custom_command(OUTPUT ${VORNAKE_WEB_DIR}/README.txt
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/README.md ${VORNAKE_WEB_DIR}/README.txt
                   DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
list(APPEND _page_outputs ${VORNAKE_WEB_DIR}/README.txt)
add_custom_target(vornake_web_page ALL DEPENDS ${_page_outputs})
add_dependencies(vornake_web vornake_web_page)

# The page's icons (the manifest's and the tab's), made from the title picture by titel_convert
# to-icon as the desktop icons are. The browser preset builds no native programs: it runs the
# release preset's titel_convert.
set(VORNAKE_ICON_TOOL ${PROJECT_SOURCE_DIR}/build/release/tools/titel_convert/titel_convert
    CACHE FILEPATH "A native titel_convert that makes the page's icons")
set(_icons)
foreach(_size 32 192 512)
  set(_icon ${VORNAKE_WEB_DIR}/icon-${_size}.png)
  add_custom_command(OUTPUT ${_icon}
                     COMMAND ${CMAKE_COMMAND} -DTOOL=${VORNAKE_ICON_TOOL} -DPICTURE=${PROJECT_SOURCE_DIR}/disk/Titel.dat
                             -DSIZE=${_size} -DOUT=${_icon} -P ${CMAKE_CURRENT_SOURCE_DIR}/browser/make_icon.cmake
                     DEPENDS ${PROJECT_SOURCE_DIR}/disk/Titel.dat ${CMAKE_CURRENT_SOURCE_DIR}/browser/make_icon.cmake
                     COMMENT "Page icon ${_size}x${_size} from the title picture" VERBATIM)
  list(APPEND _icons ${_icon})
endforeach()
add_custom_target(vornake_web_icons ALL DEPENDS ${_icons})

# The service worker last, over everything else the page loads (service_worker.cmake).
add_custom_target(vornake_web_worker ALL
                  COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${VORNAKE_WEB_DIR}
                          -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/browser/service-worker.js.in
                          -P ${CMAKE_CURRENT_SOURCE_DIR}/browser/service_worker.cmake
                  COMMENT "The page's service worker" VERBATIM)
add_dependencies(vornake_web_worker vornake_web vornake_web_page vornake_web_icons)
