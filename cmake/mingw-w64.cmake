# Cross-builds the Windows programs with Debian's mingw-w64 compilers (the POSIX thread
# model, for std::thread). Executables run under wine, so CTest can run the tests here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NEMBREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NEMBREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NEMBREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NEMBREL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NEMBREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One exe with nothing beside it: wine (and a bare Windows) has no libstdc++ or
# winpthread DLL to load.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(NEMBREL_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NEMBREL_WINE})
