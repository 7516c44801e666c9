# A file's bytes as the body of a C++ array initialiser, WIDTH bytes a line,
# made at build time for a source to include.
#
# Included, it gives the build
#   morventil_byte_table(<file> <width> <.inc to write> <comment>)
# and runs itself as a script to make the table:
#   cmake -DIN=<file> -DWIDTH=<bytes a line> -DOUT=<.inc> -P byte-table.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," ${WIDTH} line)
  string(REGEX REPLACE "(${line})" "    \\1\n" lines "${bytes}")
  cmake_path(GET IN FILENAME name)
  file(WRITE "${OUT}.tmp" "// Generated from ${name}.\n${lines}\n")
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

include_guard(GLOBAL)

function(morventil_byte_table file width table comment)
  cmake_path(GET table PARENT_PATH folder)
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DWIDTH=${width} -DOUT=${table}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${file} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "${comment}")
endfunction()
