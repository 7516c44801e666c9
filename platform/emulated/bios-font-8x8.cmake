# Turns bios-font-8x8.bin (the VGA BIOS's 8x8 glyphs, all 256 codes, 8 bytes
# each, top row first, as tools/dump-bios-font.sh took them from DOSBox) into
# the rows of a C++ table uint8_t[256][8], one glyph a line, for the emulated
# adapter to compile in.
#
#   cmake -DIN=bios-font-8x8.bin -DOUT=font8x8.inc -P bios-font-8x8.cmake

file(SIZE "${IN}" size)
if(NOT size EQUAL 2048)
  message(FATAL_ERROR "${IN} holds ${size} bytes, not the 2048 of 256 8x8 glyphs")
endif()
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
# CMake's expressions have no counted repeats: eight bytes spelled out.
set(byte "0x.., ")
string(REGEX REPLACE "(${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte})" "    {\\1},\n"
       rows "${bytes}")
string(REPLACE ", }" "}" rows "${rows}")
file(WRITE "${OUT}.tmp" "// Generated from platform/emulated/bios-font-8x8.bin.\n${rows}")
file(RENAME "${OUT}.tmp" "${OUT}")
