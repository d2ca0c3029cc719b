# SPDX-License-Identifier: GPL-2.0-or-later
# Turns the console fonts into embedded glyph tables at build time, so the programs need no
# font files when they run. The cp865 fonts equal code page 437 except at 9Bh, 9Dh and AFh; those
# three glyphs are taken from the cp850 fonts (cent at BDh, yen at BEh, right guillemets at AFh).
set(_font_out "${CMAKE_BINARY_DIR}/generated/rom_fonts.cpp")
foreach(_f cp865-8x8 cp865-8x14 cp850-8x8 cp850-8x14)
  if(NOT EXISTS "${VORNAKE_FONT_DIR}/${_f}.psf")
    message(FATAL_ERROR "Font ${_f}.psf not found in ${VORNAKE_FONT_DIR}; run ./install-deps first")
  endif()
endforeach()
add_custom_command(
  OUTPUT "${_font_out}"
  COMMAND ${CMAKE_COMMAND} -DFONT_DIR=${VORNAKE_FONT_DIR} -DOUT=${_font_out}
          -P "${CMAKE_SOURCE_DIR}/cmake/embed_fonts.cmake"
  DEPENDS "${CMAKE_SOURCE_DIR}/cmake/embed_fonts.cmake"
          "${VORNAKE_FONT_DIR}/cp865-8x8.psf" "${VORNAKE_FONT_DIR}/cp865-8x14.psf"
          "${VORNAKE_FONT_DIR}/cp850-8x8.psf" "${VORNAKE_FONT_DIR}/cp850-8x14.psf"
  COMMENT "Embedding the 8x8 and 8x14 ROM fonts")
set(VORNAKE_FONT_SOURCE "${_font_out}")
