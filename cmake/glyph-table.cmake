# A font of the VGA BIOS, dumped from DOSBox into platform/emulated/ (all 256
# codes, ROWS bytes a glyph, top row first, bit 7 the leftmost pixel), turned
# at build time into the rows of a C++ table uint8_t[256][ROWS], one glyph a
# line, for a source to include.
#
# Included, it gives the build
#   morventil_glyph_table(<font .bin> <rows> <.inc to write> <comment>)
# and runs itself as a script to make the table:
#   cmake -DIN=<font .bin> -DROWS=<rows> -DOUT=<.inc> -P glyph-table.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  math(EXPR expected "256 * ${ROWS}")
  file(SIZE "${IN}" size)
  if(NOT size EQUAL expected)
    message(FATAL_ERROR "${IN} holds ${size} bytes, not the ${expected} of 256 8x${ROWS} glyphs")
  endif()
  file(READ "${IN}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
  # CMake's expressions have no counted repeats: a glyph's bytes spelled out.
  string(REPEAT "0x.., " ${ROWS} glyph)
  string(REGEX REPLACE "(${glyph})" "    {\\1},\n" rows "${bytes}")
  string(REPLACE ", }" "}" rows "${rows}")
  cmake_path(GET IN FILENAME name)
  file(WRITE "${OUT}.tmp" "// Generated from platform/emulated/${name}.\n${rows}")
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

include_guard(GLOBAL)

function(morventil_glyph_table font rows table comment)
  cmake_path(GET table PARENT_PATH folder)
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -DIN=${font} -DROWS=${rows} -DOUT=${table}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${font} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "${comment}")
endfunction()
