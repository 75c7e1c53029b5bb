# What the Linux cross toolchain files share (cmake/*-linux-gnu*.toolchain.cmake):
# each sets GROUPDEAL_CROSS_TRIPLE, the target's GNU triple,
# GROUPDEAL_QEMU_CPU, the name of its qemu-user emulator, and
# GROUPDEAL_DEBIAN_ARCH, Debian's name of the architecture, which the
# package carries (cmake/packaging.cmake), then includes this.
#
# The compilers are Debian's cross compilers (g++-<triple>), whose C library
# and libstdc++ live in /usr/<triple>. Test programs run on this machine
# under qemu-user, which looks up the target's loader and libraries there
# (-L), so nothing of the target needs installing beyond the compiler.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${GROUPDEAL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GROUPDEAL_CROSS_TRIPLE}-g++)

# Headers and libraries come from the target's tree only; programs used
# during the build are the machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${GROUPDEAL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The binutils of the target strip and edit the packed program.
set(CMAKE_STRIP ${GROUPDEAL_CROSS_TRIPLE}-strip CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${GROUPDEAL_CROSS_TRIPLE}-objcopy CACHE FILEPATH "")

# CTest runs each test program under qemu-user. The end-to-end tests start
# the program under test themselves, and a target's program cannot be
# started by the kernel of this machine, so they start it through the same
# emulator (GROUPDEAL_LAUNCHER, set by tests/CMakeLists.txt). There the
# runner preloads this machine's libfaketime, which takes hold in qemu, whose
# clock calls answer the emulated program's; -U LD_PRELOAD keeps the
# emulated program's own loader from trying to load it too.
#
# A toolchain file may also set GROUPDEAL_QEMU_LOADER, the target's dynamic
# loader, to have qemu start that, naming the program, rather than the
# program itself (see cmake/i686-linux-gnu.toolchain.cmake).
find_program(GROUPDEAL_QEMU qemu-${GROUPDEAL_QEMU_CPU})
if(GROUPDEAL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${GROUPDEAL_QEMU}" -L /usr/${GROUPDEAL_CROSS_TRIPLE} -U LD_PRELOAD)
  if(GROUPDEAL_QEMU_LOADER)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR
         /usr/${GROUPDEAL_CROSS_TRIPLE}/lib/${GROUPDEAL_QEMU_LOADER} --library-path /usr/${GROUPDEAL_CROSS_TRIPLE}/lib)
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " GROUPDEAL_CROSS_LAUNCHER)
endif()
