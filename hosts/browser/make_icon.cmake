# SPDX-License-Identifier: GPL-2.0-or-later
# One of the page's icons (run as cmake -P at build time): TOOL is a native titel_convert,
# which makes the icon from the title picture PICTURE at SIZE pixels into OUT, as it makes the
# desktop icons. Without the tool the page has no icons, and the build says how to get them.
if(EXISTS "${TOOL}")
  execute_process(COMMAND ${TOOL} to-icon ${PICTURE} ${SIZE} ${OUT} RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "titel_convert to-icon failed for ${OUT}")
  endif()
else()
  message(WARNING "No page icon ${OUT}: ${TOOL} is not built (build the release preset first, "
                  "or set VORNAKE_ICON_TOOL to a titel_convert)")
endif()
