# Cross-builds groupdeal for 32-bit x86 Linux (i386) with Debian's
# g++-i686-linux-gnu (preset cross-i386); its tests run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GROUPDEAL_CROSS_TRIPLE i686-linux-gnu)
set(GROUPDEAL_QEMU_CPU i386)
set(GROUPDEAL_DEBIAN_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
