# 32-bit ARM with hardware floating point: Debian armhf (ARMv7), Raspberry Pi OS
# 32-bit on a Raspberry Pi 2 or later.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(DEB_HOST_ARCH armhf)
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(QEMU_ARCH arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
# GCC notes at every standard container of a class type that the way such
# arguments are passed on 32-bit ARM changed in GCC 7.1; nothing built here
# mixes code of older compilers.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
