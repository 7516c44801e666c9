# Turns bios-font-8x16.bin (the VGA BIOS's 8x16 text-mode glyphs, all 256
# codes, 16 bytes each, top row first, as tools/dump-text-font.sh took them
# from DOSBox) into the rows of a C++ table uint8_t[256][16], one glyph a line.
#
#   cmake -DIN=bios-font-8x16.bin -DOUT=font8x16.inc -P font8x16.cmake

file(SIZE "${IN}" size)
if(NOT size EQUAL 4096)
  message(FATAL_ERROR "${IN} holds ${size} bytes, not the 4096 of 256 8x16 glyphs")
endif()
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
set(byte "0x.., ")
set(glyph "${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte}")
string(REGEX REPLACE "(${glyph}${glyph})" "    {\\1},\n" rows "${bytes}")
string(REPLACE ", }" "}" rows "${rows}")
file(WRITE "${OUT}.tmp" "// Generated from platform/emulated/bios-font-8x16.bin.\n${rows}")
file(RENAME "${OUT}.tmp" "${OUT}")
