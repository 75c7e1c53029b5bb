# Cross-builds groupdeal for 32-bit Arm Linux, hard float (armhf) with Debian's
# g++-arm-linux-gnueabihf (preset cross-armhf); its tests run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(GROUPDEAL_CROSS_TRIPLE arm-linux-gnueabihf)
set(GROUPDEAL_QEMU_CPU arm)
set(GROUPDEAL_DEBIAN_ARCH armhf)
# GCC notes, at every std::map use, that the arm ABI of passing some
# structures changed in GCC 7.1: nothing here links code built before that.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
