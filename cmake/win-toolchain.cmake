# Windows on x86-64, cross-built on Debian with mingw-w64. The compiler's
# posix thread model: the win32 one has no std::thread or std::mutex, which
# the tests need. SDL2 comes static from tools/win/sdl2.sh, whose prefix is
# searched first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVENTIL_MINGW x86_64-w64-mingw32)
find_program(MORVENTIL_WIN_CXX NAMES ${MORVENTIL_MINGW}-g++-posix REQUIRED)
find_program(MORVENTIL_WIN_CC NAMES ${MORVENTIL_MINGW}-gcc-posix REQUIRED)
find_program(MORVENTIL_WIN_RC NAMES ${MORVENTIL_MINGW}-windres REQUIRED)
set(CMAKE_CXX_COMPILER ${MORVENTIL_WIN_CXX})
set(CMAKE_C_COMPILER ${MORVENTIL_WIN_CC})
set(CMAKE_RC_COMPILER ${MORVENTIL_WIN_RC})

if(DEFINED ENV{MORVENTIL_SDL2_PREFIX})
  set(MORVENTIL_SDL2_PREFIX $ENV{MORVENTIL_SDL2_PREFIX})
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(MORVENTIL_SDL2_PREFIX $ENV{XDG_CACHE_HOME}/morventil/sdl2-win64)
else()
  set(MORVENTIL_SDL2_PREFIX $ENV{HOME}/.cache/morventil/sdl2-win64)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${MORVENTIL_MINGW} ${MORVENTIL_SDL2_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under Wine (tools/win/wine.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/win/wine.sh)

# The C++ and threads libraries linked in, so that the programs need no DLL
# beside them; no link time in the header, so that the same sources give the
# same programs (and zip).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
