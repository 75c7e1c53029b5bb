# Cross-builds groupdeal for 64-bit Arm Linux (arm64) with Debian's
# g++-aarch64-linux-gnu (preset cross-arm64); its tests run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GROUPDEAL_CROSS_TRIPLE aarch64-linux-gnu)
set(GROUPDEAL_QEMU_CPU aarch64)
set(GROUPDEAL_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
