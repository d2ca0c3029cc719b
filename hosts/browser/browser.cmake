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
  ${_common}/cp437.cpp ${_common}/flash_filter.cpp ${_common}/key_script.cpp ${_common}/option_values.cpp ${_common}/path_checks.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/browser/browser_keys.cpp ${CMAKE_CURRENT_SOURCE_DIR}/browser/browser_snapshot.cpp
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
add_custom_target(vornake_web_page ALL DEPENDS ${_page_outputs})
add_dependencies(vornake_web vornake_web_page)
