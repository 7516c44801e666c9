# The real-mode DOS target: the machine's own GCC emitting 16-bit code
# (-m16, which needs a 386), freestanding, linked into a tiny-model .COM by
# platform/dos/com.ld.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(MORVENTIL_DOS_CXX NAMES g++ REQUIRED)
find_program(MORVENTIL_DOS_CC NAMES gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${MORVENTIL_DOS_CXX})
set(CMAKE_C_COMPILER ${MORVENTIL_DOS_CC})

# Nothing links without the .COM's own start-up and linker script, so the
# compiler checks stop at a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(MORVENTIL_DOS_FLAGS
    "-m16 -march=i386 -ffreestanding -fno-pie -fno-pic -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${MORVENTIL_DOS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${MORVENTIL_DOS_FLAGS} -fno-rtti -fno-threadsafe-statics")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--build-id=none -Wl,--gc-sections")

set(MORVENTIL_TARGET dos CACHE STRING "Build target: host or dos")
