# Cross-builds the Windows program, groupdeal.exe, with Debian's MinGW-w64
# (package g++-mingw-w64-x86-64-posix) and runs what it built under wine.
#
# The -posix variant of the compiler is the one with std::thread and
# friends, which GoogleTest needs; the win32 variant cannot build it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GROUPDEAL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GROUPDEAL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GROUPDEAL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GROUPDEAL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW tree only; programs used
# during the build are the machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${GROUPDEAL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libgcc, libstdc++, winpthread) goes into each
# .exe, so it runs on a Windows machine, or under wine, without MinGW's
# DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Test programs run under wine, quietly, in a wine prefix of the build's
# own: it never touches the user's ~/.wine, and the build creates it (see
# wine-prefix.cmake) so the first test does not pay for setting it up.
find_program(GROUPDEAL_WINE NAMES wine wine64 wine-stable)
if(GROUPDEAL_WINE)
  set(GROUPDEAL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env "WINEPREFIX=${GROUPDEAL_WINEPREFIX}" WINEDEBUG=-all "GROUPDEAL_WINE=${GROUPDEAL_WINE}"
      sh "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
  set(CMAKE_PROJECT_groupdeal_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/wine-prefix.cmake")
endif()
