# Puts the program's script (the WebAssembly embedded in it) into the page:
# one self-contained index.html that works from any web server and from the
# disk. The page's @FLASH_FIGURE@ becomes the measured figure of the flashing.
#
#   cmake -DPAGE=index.html -DPROGRAM=morventil.js -DFLASH_FIGURE=... -DOUT=build-web/index.html -P page.cmake

cmake_minimum_required(VERSION 3.25)
file(READ "${PAGE}" page)
string(REPLACE "&" "&amp;" figure "${FLASH_FIGURE}")
string(REPLACE "<" "&lt;" figure "${figure}")
string(REPLACE "@FLASH_FIGURE@" "${figure}" page "${page}")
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
