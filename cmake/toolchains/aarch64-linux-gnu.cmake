# 64-bit ARM: Debian arm64, Raspberry Pi OS 64-bit (Raspberry Pi 3, 4, 5, Zero 2).
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(DEB_HOST_ARCH arm64)
set(CROSS_TRIPLET aarch64-linux-gnu)
set(QEMU_ARCH aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
