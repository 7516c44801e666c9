# A font of the VGA BIOS, as tools/glyph-tables.sh keeps it in
# platform/emulated/ (all 256 codes, ROWS bytes a glyph, top row first, bit 7
# the leftmost pixel), as the rows of a C++ table uint8_t[256][ROWS], one
# glyph a line:
#   morventil_glyph_table(<font .bin> <rows> <.inc to write> <comment>)
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/byte-table.cmake)

function(morventil_glyph_table font rows table comment)
  morventil_byte_table(${font} 256 ${rows} ${table} ${comment})
endfunction()
