# The Debian package, made by CPack's DEB generator from what the install
# rules install: `tools/package` configures a build for /usr and runs it.
# The package's copyright file, into generated/, and its changelog.
include(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.cmake)
execute_process(COMMAND date -u -R -d ${MORVENTIL_RELEASE_DATE}
  OUTPUT_VARIABLE MORVENTIL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(debian/changelog.in ${generated}/changelog @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morventil)
set(CPACK_PACKAGE_VENDOR "The Morventil authors")
set(CPACK_PACKAGE_CONTACT ${MORVENTIL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1991 VGA colour animation on an emulated VGA")
set(CPACK_PACKAGE_DESCRIPTION
"Morventil re-creates a full-screen colour animation written in 1991 for a
DOS PC with a VGA adapter: a tunnel of 21 nested frames and three lines of
text, animated by rewriting the colour table in random sweeps, as fast as
the palette writes go, on an emulated VGA whose beam scans the screen as the
card did. Any key ends it. The package also holds the capture tool, which
writes what the screen showed as pictures, and the DOS program itself, to
run in DOSBox.

WARNING: the picture flashes ${MORVENTIL_FLASH_FIGURE}.
That is far above the limit of 3 flashes a second that WCAG 2.3.1 sets to
protect people with photosensitive epilepsy. Do not run it if you may be
sensitive to flashing light.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # morventil_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS dosbox)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# A Debian package lives under /usr; one made for /usr/local would be refused
# by Debian's tools and would not match its own man page.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack-checks.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} [[
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "a Debian package installs under /usr, and this build installs under ${CPACK_PACKAGING_INSTALL_PREFIX}: make it with tools/package")
endif()
]])

include(CPack)
