# The copyright file of the Debian packages (Debian's machine-readable
# format), from LICENSE and copyright.in, into ${generated}/copyright; and the
# maintainer their control files and changelogs name. Included by the
# packages' settings (dist/package.cmake, platform/libretro/package.cmake).
set(MORVENTIL_MAINTAINER "The Morventil authors <morventil@example.org>" CACHE STRING
    "The package's maintainer, as Debian writes one: a name and an address")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(MORVENTIL_COPYRIGHT ${CMAKE_MATCH_1})
string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" licence "${licence}")
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(MORVENTIL_LICENSE_TEXT " ${licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${generated}/copyright @ONLY)
