# Puts the program's script (the WebAssembly embedded in it) into the page:
# one self-contained index.html that works from any web server and from the
# disk.
#
#   cmake -DPAGE=index.html -DPROGRAM=morventil.js -DOUT=build-web/index.html -P page.cmake

cmake_minimum_required(VERSION 3.25)
file(READ "${PAGE}" page)
file(READ "${PROGRAM}" program)
string(FIND "${program}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} holds </script and cannot stand inside the page")
endif()
string(FIND "${page}" "@PROGRAM@" slot)
if(slot EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no @PROGRAM@ for the program's script")
endif()
string(SUBSTRING "${page}" 0 ${slot} before)
math(EXPR after_start "${slot} + 9")
string(SUBSTRING "${page}" ${after_start} -1 after)
file(WRITE "${OUT}.tmp" "${before}${program}${after}")
file(RENAME "${OUT}.tmp" "${OUT}")
