# Puts the program into the page: the program's script (emscripten's) and its
# WebAssembly, in base64, go into one self-contained index.html that works
# from any web server and from the disk. The page's @FLASH_FIGURE@ becomes the
# measured figure of the flashing, @GENTLE_FLASH_FIGURE@ the gentle view's,
# @LICENCE_NOTE@ the licence line, @ICON@ the icon as a data URI, @SITE_ADDRESS@
# the site's address (SITE_ADDRESS, the page's folder ending in /, or nothing
# for addresses relative to the page), and @POLICY@ its content security
# policy, which allows the page's own scripts and style by their hashes and
# nothing else. The page and the offline worker get @VERSION@, a hash of the
# rest of the page, so that a new page replaces what the worker keeps, and
# the page can tell the worker of its own build from another's.
#
#   cmake -DPAGE=index.html -DPROGRAM=morventil.js -DCODE=morventil.wasm -DFLASH_FIGURE=...
#         -DGENTLE_FLASH_FIGURE=... -DLICENCE_NOTE=... -DICON=favicon.png [-DSITE_ADDRESS=https://...]
#         -DOUT=build-web/index.html -DWORKER=service-worker.js -DWORKER_OUT=build-web/service-worker.js
#         -P page.cmake

cmake_minimum_required(VERSION 3.25)

# base64(<file> <variable>): the file's bytes in base64 (RFC 4648), padded.
function(base64 file variable)
  file(READ "${file}" hex HEX)
  hex_to_base64("${hex}" out)
  set(${variable} "${out}" PARENT_SCOPE)
endfunction()

# hex_to_base64(<hex> <variable>): bytes given as hexadecimal digits, in base64.
function(hex_to_base64 hex variable)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(out "")
  set(i 0)
  while(i LESS length)
    math(EXPR left "${length} - ${i}")
    if(left GREATER 6)
      set(left 6)
    endif()
    string(SUBSTRING "${hex}" ${i} ${left} group)
    math(EXPR bytes "${left} / 2")
    math(EXPR pad "6 - ${left}")
    string(REPEAT "0" ${pad} zeros)
    math(EXPR value "0x${group}${zeros}")
    foreach(shift 18 12 6 0)
      math(EXPR digit "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${digits}" ${digit} 1 c)
      string(APPEND out "${c}")
    endforeach()
    if(bytes EQUAL 1)
      string(REGEX REPLACE "..$" "==" out "${out}")
    elseif(bytes EQUAL 2)
      string(REGEX REPLACE ".$" "=" out "${out}")
    endif()
    math(EXPR i "${i} + 6")
  endwhile()
  set(${variable} "${out}" PARENT_SCOPE)
endfunction()

file(READ "${PAGE}" page)
base64("${ICON}" icon)
string(REPLACE "@ICON@" "data:image/png;base64,${icon}" page "${page}")
string(REPLACE "&" "&amp;" figure "${GENTLE_FLASH_FIGURE}")
string(REPLACE "<" "&lt;" figure "${figure}")
string(REPLACE "\"" "&quot;" figure "${figure}")
string(REPLACE "@GENTLE_FLASH_FIGURE@" "${figure}" page "${page}")
string(REPLACE "&" "&amp;" figure "${FLASH_FIGURE}")
string(REPLACE "<" "&lt;" figure "${figure}")
string(REPLACE "@FLASH_FIGURE@" "${figure}" page "${page}")
string(REPLACE "&" "&amp;" note "${LICENCE_NOTE}")
string(REPLACE "<" "&lt;" note "${note}")
string(REPLACE "@LICENCE_NOTE@" "${note}" page "${page}")
string(REPLACE "&" "&amp;" address "${SITE_ADDRESS}")
string(REPLACE "\"" "&quot;" address "${address}")
string(REPLACE "@SITE_ADDRESS@" "${address}" page "${page}")
file(READ "${PROGRAM}" program)
string(FIND "${program}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} holds </script and cannot stand inside the page")
endif()
base64("${CODE}" code)

# put(<slot> <text>): the page with its one slot replaced by text.
function(put slot text)
  string(FIND "${page}" "${slot}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no ${slot}")
  endif()
  string(SUBSTRING "${page}" 0 ${at} before)
  string(LENGTH "${slot}" slot_length)
  math(EXPR after_start "${at} + ${slot_length}")
  string(SUBSTRING "${page}" ${after_start} -1 after)
  set(page "${before}${text}${after}" PARENT_SCOPE)
endfunction()
put("@PROGRAM@" "${program}")
put("@PROGRAM_CODE@" "${code}")

# hashes(<open> <close> <variable>): the CSP sources ('sha256-...') of the
# text between every <open> and the next <close> in the page.
function(hashes open close variable)
  set(rest "${page}")
  set(sources "")
  string(LENGTH "${open}" open_length)
  while(TRUE)
    string(FIND "${rest}" "${open}" at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR at "${at} + ${open_length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    string(FIND "${rest}" "${close}" end)
    string(SUBSTRING "${rest}" 0 ${end} body)
    string(SHA256 digest "${body}")
    hex_to_base64("${digest}" digest)
    string(APPEND sources " 'sha256-${digest}'")
    string(SUBSTRING "${rest}" ${end} -1 rest)
  endwhile()
  set(${variable} "${sources}" PARENT_SCOPE)
endfunction()
hashes("<script>" "</script>" scripts)
hashes("<style>" "</style>" styles)
put("@POLICY@" "default-src 'none'; script-src${scripts} 'wasm-unsafe-eval'; style-src${styles}; img-src 'self' data: blob:; manifest-src 'self'; worker-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'")

string(SHA256 version "${page}")
string(SUBSTRING "${version}" 0 16 version)
put("@VERSION@" "${version}")
file(WRITE "${OUT}.tmp" "${page}")
file(RENAME "${OUT}.tmp" "${OUT}")
file(READ "${WORKER}" worker)
string(REPLACE "@VERSION@" "${version}" worker "${worker}")
file(WRITE "${WORKER_OUT}" "${worker}")
