# The README as the install holds it: the same text, without the pictures
# (and the caption in italics under each) and the list of the pages in the
# source tree ("## More"), and with each other link to a file there (which
# the install does not hold) turned into its words. Links to web addresses
# stay.
#   cmake -DIN=README.md -DOUT=<README.md to write> -P user-readme.cmake
file(READ "${IN}" text)
string(REGEX REPLACE "!\\[[^]\n]*\\]\\([^)\n]*\\)[^\n]*\n(\n\\*[^*]+\\*\n)?" "" text "${text}")
string(FIND "${text}" "\n## More\n" more)
if(more GREATER -1)
  string(SUBSTRING "${text}" ${more} -1 rest)
  string(SUBSTRING "${rest}" 1 -1 rest)
  string(FIND "${rest}" "\n## " next)
  string(SUBSTRING "${text}" 0 ${more} before)
  set(after "")
  if(next GREATER -1)
    string(SUBSTRING "${rest}" ${next} -1 after)
  endif()
  set(text "${before}${after}")
endif()
string(REGEX REPLACE "\\[([^]]*)\\]\\(([^):\n]*)\\)" "\\1" text "${text}")
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
