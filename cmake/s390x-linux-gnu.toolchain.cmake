# Cross-builds groupdeal for IBM Z Linux, big-endian (s390x) with Debian's
# g++-s390x-linux-gnu (preset cross-s390x); its tests run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(GROUPDEAL_CROSS_TRIPLE s390x-linux-gnu)
set(GROUPDEAL_QEMU_CPU s390x)
set(GROUPDEAL_DEBIAN_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
