# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the page's service worker (run as cmake -P at build time, after the module is linked):
# WEB_DIR is the page's folder, TEMPLATE the worker's source. The cache's name is a hash over
# every file the page loads, so any change of the build gives the worker a new cache.
file(GLOB _files RELATIVE ${WEB_DIR} ${WEB_DIR}/*)
list(REMOVE_ITEM _files service-worker.js)
list(SORT _files)
set(_all "")
set(_list "'./'")
foreach(_f ${_files})
  if(IS_DIRECTORY ${WEB_DIR}/${_f})
    continue()
  endif()
  file(SHA256 ${WEB_DIR}/${_f} _h)
  string(APPEND _all "${_f} ${_h}\n")
  string(APPEND _list ", './${_f}'")
endforeach()
string(SHA256 _hash "${_all}")
string(SUBSTRING ${_hash} 0 16 VORNAKE_PAGE_HASH)
set(VORNAKE_PAGE_FILES ${_list})
configure_file(${TEMPLATE} ${WEB_DIR}/service-worker.js.new @ONLY)
# Written only when it changed, so an unchanged build leaves the worker (and the cache) alone.
file(COPY_FILE ${WEB_DIR}/service-worker.js.new ${WEB_DIR}/service-worker.js ONLY_IF_DIFFERENT)
file(REMOVE ${WEB_DIR}/service-worker.js.new)
