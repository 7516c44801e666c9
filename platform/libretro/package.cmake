# The core installed where Debian's RetroArch and its other libretro
# packages look (/usr/lib/<triplet>/libretro/ and /usr/share/libretro/info/),
# and its Debian package, libretro-morventil, made by CPack's DEB generator
# from what these rules install: `tools/package` configures a build of the
# `libretro` preset (and of `libretro-arm64`) for /usr and runs it.
include(GNUInstallDirs)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(triplet aarch64-linux-gnu)
  set(architecture arm64)
else()
  set(triplet x86_64-linux-gnu)
  set(architecture amd64)
endif()
install(TARGETS morventil_libretro LIBRARY DESTINATION lib/${triplet}/libretro)
install(FILES ${CMAKE_BINARY_DIR}/morventil_libretro.info DESTINATION ${CMAKE_INSTALL_DATADIR}/libretro/info)

# The documentation folder: the copyright file (the licence, the API
# header's notice) and the changelog, compressed as Debian wants it.
set(generated ${CMAKE_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${generated})
include(${PROJECT_SOURCE_DIR}/dist/debian/copyright.cmake)
execute_process(COMMAND date -u -R -d ${MORVENTIL_RELEASE_DATE}
  OUTPUT_VARIABLE MORVENTIL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${generated}/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND ${GZIP} -9nkf ${generated}/changelog
  DEPENDS ${generated}/changelog
  VERBATIM)
add_custom_target(libretro_changelog ALL DEPENDS ${generated}/changelog.gz)
set(docs ${CMAKE_INSTALL_DATADIR}/doc/libretro-morventil)
install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${docs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME libretro-morventil)
set(CPACK_PACKAGE_VENDOR "The Morventil authors")
set(CPACK_PACKAGE_CONTACT ${MORVENTIL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "libretro core of Morventil, a 1991 VGA colour animation")
set(CPACK_PACKAGE_DESCRIPTION
"Morventil re-creates a full-screen colour animation written in 1991 for a
DOS PC with a VGA adapter, on an emulated VGA whose beam scans the screen as
the card did. This package holds it as a libretro core, which RetroArch and
the other libretro frontends start with no content: it opens on a warning
screen, where A, B, Start or Enter start the gentle view and F the full
effect, and any key or button then ends the run.

WARNING: the full effect flashes
${MORVENTIL_FLASH_FIGURE}.
That is far above the limit of 3 flashes a second that WCAG 2.3.1 sets to
protect people with photosensitive epilepsy. Do not start it if you may be
sensitive to flashing light. The gentle view flashes
${MORVENTIL_GENTLE_FLASH_FIGURE}.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # libretro-morventil_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ENHANCES retroarch)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(CMAKE_CROSSCOMPILING)
  # dpkg-shlibdeps knows only this machine's own libraries: the C library,
  # all the core needs (the C++ run-time is linked in), is named by hand,
  # at the version of the newest symbol the core takes from it
  # (MORVENTIL_LIBC_VERSION, which tools/package reads off the core).
  set(MORVENTIL_LIBC_VERSION "2.17" CACHE STRING "The oldest C library the core runs on")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${MORVENTIL_LIBC_VERSION})")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-checks.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} [[
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "a Debian package installs under /usr, and this build installs under ${CPACK_PACKAGING_INSTALL_PREFIX}: make it with tools/package")
endif()
]])
include(CPack)
