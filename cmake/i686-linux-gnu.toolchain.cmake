# Cross-builds groupdeal for 32-bit x86 Linux (i386) with Debian's
# g++-i686-linux-gnu (preset cross-i386); its tests run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GROUPDEAL_CROSS_TRIPLE i686-linux-gnu)
set(GROUPDEAL_QEMU_CPU i386)
set(GROUPDEAL_DEBIAN_ARCH i386)
# qemu-i386 7.2 (Debian 12) starting a dynamically linked i386 program
# itself, through the program's interpreter, leaves a child the program
# forks spinning for ever before its first system call, and the end-to-end
# tests fork for every run. Started through the loader, naming the program,
# the same program forks and runs as it should.
set(GROUPDEAL_QEMU_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
