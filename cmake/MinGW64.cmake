# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the POSIX thread model, for std::thread),
# the tests run under Wine:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVOR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVOR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 8 and later: the calls of the platform layer that the older systems lack.
add_compile_definitions(_WIN32_WINNT=0x0602 WINVER=0x0602 UNICODE _UNICODE)
# Wine's debug-help library reads DWARF up to version 4, and stack traces take their names from it.
add_compile_options(-gdwarf-4)
# The C and C++ runtimes linked in, so that the programs run without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine's program is not on PATH in Debian's package.
find_program(TALVOR_WINE_PROGRAM NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TALVOR_WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${TALVOR_WINE_PROGRAM}")
endif()
