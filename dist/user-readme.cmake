# The README as the install holds it: the same text, without the pictures and
# with each link to a file in the source tree (which the install does not
# hold) turned into its words. Links to web addresses stay.
#   cmake -DIN=README.md -DOUT=<README.md to write> -P user-readme.cmake
file(READ "${IN}" text)
string(REGEX REPLACE "!\\[[^]\n]*\\]\\([^)\n]*\\)[^\n]*\n" "" text "${text}")
string(REGEX REPLACE "\\[([^]]*)\\]\\(([^):\n]*)\\)" "\\1" text "${text}")
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
