# A file of COUNT records of WIDTH bytes each (a font's glyphs, a picture's
# rows), turned at build time into the rows of a C++ table
# uint8_t[COUNT][WIDTH], one record a line, for a source to include.
#
# Included, it gives the build
#   morventil_byte_table(<file> <count> <width> <.inc to write> <comment>)
# and runs itself as a script to make the table:
#   cmake -DIN=<file> -DCOUNT=<records> -DWIDTH=<bytes each> -DOUT=<.inc> -P byte-table.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  math(EXPR expected "${COUNT} * ${WIDTH}")
  file(SIZE "${IN}" size)
  if(NOT size EQUAL expected)
    message(FATAL_ERROR "${IN} holds ${size} bytes, not the ${expected} of ${COUNT} records of ${WIDTH}")
  endif()
  file(READ "${IN}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
  # CMake's expressions have no counted repeats: a record's bytes spelled out.
  string(REPEAT "0x.., " ${WIDTH} record)
  string(REGEX REPLACE "(${record})" "    {\\1},\n" rows "${bytes}")
  string(REPLACE ", }" "}" rows "${rows}")
  file(RELATIVE_PATH name "${CMAKE_CURRENT_LIST_DIR}/.." "${IN}")
  file(WRITE "${OUT}.tmp" "// Generated from ${name}.\n${rows}")
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

include_guard(GLOBAL)

function(morventil_byte_table file count width table comment)
  cmake_path(GET table PARENT_PATH folder)
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DCOUNT=${count} -DWIDTH=${width} -DOUT=${table}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${file} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "${comment}")
endfunction()
