# What both ARM toolchain files share: a cross build on a Debian machine with
# Debian's cross compilers (crossbuild-essential-ARCH) against the development
# packages of the target architecture, installed beside the machine's own
# (multiarch: headers in /usr/include, libraries in /usr/lib/TRIPLET). The
# including file sets DEB_HOST_ARCH (Debian's name), CROSS_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR; the tests run under qemu-user's static emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CROSS_TRIPLET})
# Libraries, headers and packages of the target only; programs (moc, rcc,
# rsvg-convert, dpkg-buildflags) of this machine.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config's cross wrapper reads the target's .pc files only.
set(PKG_CONFIG_EXECUTABLE /usr/bin/${CROSS_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config for ${DEB_HOST_ARCH}")
# Qt's code generators (moc, rcc, uic) are this machine's.
set(QT_HOST_PATH /usr CACHE PATH "Qt's host tools")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${QEMU_ARCH}-static)
