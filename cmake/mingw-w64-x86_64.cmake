# Cross build for Windows x86-64 with the MinGW-w64 compilers of a Linux
# distribution (Debian: g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The -posix compilers are the ones with C++ threads, which GoogleTest needs.
# The executables are linked statically, so they need no DLL beyond those
# that come with Windows, and the tests run under wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KIN_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${KIN_MINGW_PREFIX}-gcc-posix
                                    ${KIN_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KIN_MINGW_PREFIX}-g++-posix
                                      ${KIN_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KIN_MINGW_PREFIX}-windres)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in: no DLL to ship beside the tools.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(KIN_WINE NAMES wine64 wine)
if(KIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KIN_WINE})
endif()
