# 32-bit ARM with hardware floating point: Debian armhf (ARMv7), Raspberry Pi OS
# 32-bit on a Raspberry Pi 2 or later.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(DEB_HOST_ARCH armhf)
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(QEMU_ARCH arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
