# SPDX-License-Identifier: GPL-2.0-or-later
# Settles VORNAKE_TESTS and VORNAKE_BENCH when they are AUTO, from what is installed, and says in
# one line what the build leaves out for want of a package, so a build with only what running
# needs works and says what it did not make.
set(vornake_left_out "")

string(TOUPPER "${VORNAKE_TESTS}" vornake_tests_choice)
if(vornake_tests_choice STREQUAL "AUTO")
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(VORNAKE_TESTS ON)
  else()
    set(VORNAKE_TESTS OFF)
    list(APPEND vornake_left_out "the tests (GoogleTest)")
  endif()
endif()

string(TOUPPER "${VORNAKE_BENCH}" vornake_bench_choice)
if(vornake_bench_choice STREQUAL "AUTO")
  find_package(benchmark QUIET)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VORNAKE_PROBE_ALLEGRO4 QUIET allegro)
  endif()
  if(benchmark_FOUND AND VORNAKE_PROBE_ALLEGRO4_FOUND)
    set(VORNAKE_BENCH ON)
  else()
    set(VORNAKE_BENCH OFF)
    set(vornake_bench_missing "")
    if(NOT benchmark_FOUND)
      list(APPEND vornake_bench_missing "Google Benchmark")
    endif()
    if(NOT VORNAKE_PROBE_ALLEGRO4_FOUND)
      list(APPEND vornake_bench_missing "Allegro 4")
    endif()
    list(JOIN vornake_bench_missing ", " vornake_bench_missing)
    list(APPEND vornake_left_out "the benchmarks (${vornake_bench_missing})")
  endif()
endif()

# The web page is a build of its own (the browser preset); without emscripten it cannot be made.
if(NOT EMSCRIPTEN AND NOT EXISTS /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
  list(APPEND vornake_left_out "the web page (emscripten)")
endif()

if(vornake_left_out)
  list(JOIN vornake_left_out ", " vornake_left_out_text)
  message(STATUS "Left out for want of packages: ${vornake_left_out_text}; ./install-deps --for-tests installs them")
endif()
