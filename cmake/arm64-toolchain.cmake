# Linux on aarch64 (the Raspberry Pi's 64-bit systems), cross-built on Debian
# with its cross compiler (g++-aarch64-linux-gnu). What it builds runs here
# under qemu-user, with the cross libraries as its root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(MORVENTIL_CROSS aarch64-linux-gnu)
find_program(MORVENTIL_CROSS_CXX NAMES ${MORVENTIL_CROSS}-g++ REQUIRED)
find_program(MORVENTIL_CROSS_CC NAMES ${MORVENTIL_CROSS}-gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${MORVENTIL_CROSS_CXX})
set(CMAKE_C_COMPILER ${MORVENTIL_CROSS_CC})

set(CMAKE_FIND_ROOT_PATH /usr/${MORVENTIL_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MORVENTIL_QEMU qemu-aarch64)
if(MORVENTIL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVENTIL_QEMU} -L /usr/${MORVENTIL_CROSS})
endif()
