# The README's commands: `make run`, `make test` and `make package`. Each first
# installs the Debian packages it needs (through sudo when not run as root),
# and does nothing more when they are all there.

# Building and running the program: nothing else. libsystemd for the service
# manager's notify protocol; dpkg-buildflags (dpkg-dev) gives Debian's
# hardening flags; FreeSans (fonts-freefont-ttf) stands in for the window's
# design face, so its captions fit; rsvg-convert (librsvg2-bin) draws the
# icon's PNG sizes from its SVG; libmicrohttpd serves the web page (--web) with
# its limits on connections, headers and time-outs and with TLS, driven from
# the program's event loop; its TLS library, GnuTLS, checks a certificate and
# key (--web-cert, --web-key) before the server starts with them.
PACKAGES         := g++ make cmake pkg-config qt6-base-dev libpugixml-dev libusb-1.0-0-dev libsystemd-dev \
                    dpkg-dev fonts-freefont-ttf librsvg2-bin libmicrohttpd-dev libgnutls28-dev
# Building the .deb: dpkg-shlibdeps computes its dependencies, and CPack asks
# `file` which of the files are binaries.
PACKAGE_PACKAGES := dpkg-dev file
# The tests: GoogleTest and Benchmark; clang and its sanitizer and fuzzer
# runtime; an X server, and tools that click in a real window and photograph
# it (ImageMagick also writes the movie maker's test GIFs); valgrind, which
# watches the core's tests inside the uninstrumented parser too; umockdev,
# which emulates the card on a USB bus for the real card library; and for the
# package test lintian, the validators of the desktop and AppStream files,
# readelf (binutils) for the hardening, man-db for the manual page, and
# systemd, whose systemd-analyze checks the service units. llvm brings the
# sanitizers' symbolizer: without it, a library leak that a suppression
# covers still leaves a warning in the report file, and the stacks of a real
# report would be bare addresses. The web page is tested in a real browser:
# Chromium driven by Selenium from Debian's Python; openssl makes the HTTPS
# test's certificate. The desktop's media controls are steered by a client
# we did not write, playerctl, and gdbus (libglib2.0-bin), on a private
# session bus from dbus-run-session (dbus).
TEST_PACKAGES    := libgtest-dev libbenchmark-dev clang libclang-rt-dev llvm \
                    xvfb xdotool x11-utils imagemagick libx11-dev fonts-dejavu-core \
                    valgrind $(PACKAGE_PACKAGES) lintian umockdev libumockdev-dev \
                    desktop-file-utils appstream binutils man-db systemd \
                    chromium chromium-driver python3-selenium openssl \
                    playerctl dbus libglib2.0-bin

# For a Raspberry Pi: ARCH=arm64 (64-bit Raspberry Pi OS, Raspberry Pi 3 and
# later) or ARCH=armhf (32-bit, Raspberry Pi 2 and later). `make package` and
# `make test` then cross-build with Debian's cross compilers against the
# development packages of that architecture, installed beside this machine's
# (multiarch); Qt's code generators and the other tools are this machine's.
# The tests run under qemu-user.
NATIVE_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
ifeq ($(ARCH),$(NATIVE_ARCH))
  override ARCH :=
endif
CROSS_TRIPLET_arm64 := aarch64-linux-gnu
CROSS_TRIPLET_armhf := arm-linux-gnueabihf
QEMU_ARCH_arm64     := aarch64
QEMU_ARCH_armhf     := arm
TRIPLET   := $(CROSS_TRIPLET_$(ARCH))
QEMU_ARCH := $(QEMU_ARCH_$(ARCH))
ifneq ($(ARCH),)
  ifeq ($(TRIPLET),)
    $(error ARCH is arm64, armhf or this machine's $(NATIVE_ARCH), not $(ARCH))
  endif
endif
CROSS_PACKAGES      = $(PACKAGES) crossbuild-essential-$(ARCH) qt6-base-dev:$(ARCH) libpugixml-dev:$(ARCH) \
                      libusb-1.0-0-dev:$(ARCH) libsystemd-dev:$(ARCH) libmicrohttpd-dev:$(ARCH) \
                      libgnutls28-dev:$(ARCH)
# The tests there: GoogleTest of that architecture; qemu-user's static
# emulator; umockdev's library of that architecture, glib's headers for it and
# umockdev's headers of this machine (libumockdev-dev installs for one
# architecture only); ImageMagick for the movie maker's GIFs and a font for
# the window; debootstrap for the install check, which installs the package
# into a fresh root of that architecture.
CROSS_TEST_PACKAGES = $(CROSS_PACKAGES) $(PACKAGE_PACKAGES) libgtest-dev:$(ARCH) libumockdev0:$(ARCH) \
                      libglib2.0-dev:$(ARCH) libumockdev-dev qemu-user-static imagemagick fonts-dejavu-core debootstrap

JOBS     := $(shell nproc 2>/dev/null || echo 2)
BUILD    := build
RUNBUILD := build-run
SANBUILD := build-sanitize
# The core's tests once more with char unsigned, as on ARM.
UNSIGNEDBUILD := build-unsigned-char
ifneq ($(ARCH),)
  BUILD    := build-$(ARCH)
  RUNBUILD := build-run-$(ARCH)
  CROSS_CMAKE := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/$(TRIPLET).cmake
endif

.PHONY: setup setup-test setup-package program run test test-main test-sanitize test-unsigned-char \
        test-cross package clean

# install_missing PACKAGES: installs those of PACKAGES that are not installed.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  sudo=""; [ "$$(id -u)" = 0 ] || sudo=sudo; \
	  echo "installing:$$missing"; \
	  $$sudo apt-get update && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
endef

# add_architecture: lets dpkg install packages of ARCH beside this machine's.
define add_architecture
	@dpkg --print-foreign-architectures | grep -qx $(ARCH) || { \
	  sudo=""; [ "$$(id -u)" = 0 ] || sudo=sudo; \
	  echo "adding the architecture $(ARCH)"; $$sudo dpkg --add-architecture $(ARCH); }
endef

ifeq ($(ARCH),)
setup:
	$(call install_missing,$(PACKAGES))

setup-package:
	$(call install_missing,$(PACKAGES) $(PACKAGE_PACKAGES))

setup-test:
	$(call install_missing,$(PACKAGES) $(TEST_PACKAGES))
else
setup:
	$(call add_architecture)
	$(call install_missing,$(CROSS_PACKAGES))

setup-package:
	$(call add_architecture)
	$(call install_missing,$(CROSS_PACKAGES) $(PACKAGE_PACKAGES))

setup-test:
	$(call add_architecture)
	$(call install_missing,$(CROSS_TEST_PACKAGES))
endif

# The program alone: no tests, and a new compiler warning does not stop it.
program: setup
	cmake -S . -B $(RUNBUILD) $(CROSS_CMAKE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
	  -DWARNINGS_AS_ERRORS=OFF
	cmake --build $(RUNBUILD) -j $(JOBS)

run: program
ifneq ($(ARCH),)
	$(error make run starts the program here; for $(ARCH), install the package of `make package ARCH=$(ARCH)`)
endif
	cd examples && ../$(RUNBUILD)/Project1

# Everything, with warnings as errors: the full build's tests (widgets, real
# window, the package, benchmarks' smoke runs), then the whole program, its
# tests and the fuzzers under ASan and UBSan.
ifeq ($(ARCH),)
test: setup-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DWARNINGS_AS_ERRORS=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(MAKE) test-main test-unsigned-char test-sanitize
else
test: setup-test
	$(MAKE) test-cross
endif

test-main:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# char is unsigned on ARM and signed here: a fault that hangs on its sign shows
# here too when the core and its tests are built with -funsigned-char.
# Valgrind's runs of the same tests add nothing to that.
test-unsigned-char:
	cmake -S . -B $(UNSIGNEDBUILD) -DCMAKE_BUILD_TYPE=Debug -DCORE_ONLY=ON -DBUILD_TESTING=ON \
	  -DWARNINGS_AS_ERRORS=ON -DCMAKE_C_FLAGS=-funsigned-char -DCMAKE_CXX_FLAGS=-funsigned-char
	cmake --build $(UNSIGNEDBUILD) -j $(JOBS)
	cd $(UNSIGNEDBUILD) && ctest --output-on-failure -j $(JOBS) -E '^memcheck\.'

# The tests of a cross build, under qemu-user, and the install check of its
# package in a root of that architecture. umockdev's preload library is in
# Debian's umockdev package, which installs for one architecture only: the one
# of ARCH is unpacked into the build. The kernel hands the programs of ARCH to
# qemu for the time of the run only, so that a test can start the build's
# other programs and the install check can run its root (with_qemu.sh).
UMOCKDEV_PRELOAD = $(BUILD)/umockdev/usr/lib/$(TRIPLET)/libumockdev-preload.so.0
test-cross:
	rm -rf $(BUILD)/umockdev && mkdir -p $(BUILD)/umockdev
	cd $(BUILD)/umockdev && apt-get download -q umockdev:$(ARCH) && dpkg-deb -x umockdev_*_$(ARCH).deb .
	cmake -S . -B $(BUILD) $(CROSS_CMAKE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	  -DWARNINGS_AS_ERRORS=ON -DUMOCKDEV_PRELOAD=$(CURDIR)/$(UMOCKDEV_PRELOAD)
	cmake --build $(BUILD) -j $(JOBS)
	@echo "Skipped in the $(ARCH) build, with the reasons:"; sed 's/^/  /' $(BUILD)/skipped-tests.txt
	@sudo=""; [ "$$(id -u)" = 0 ] || sudo=sudo; \
	  cd $(BUILD) && $$sudo ../tests/cross/with_qemu.sh $(QEMU_ARCH) ctest --output-on-failure -j $(JOBS)

# The sanitizers' settings for the instrumented build and everything it runs,
# the test list read at build time included: a leak is an error, and the
# first report ends the program; tests/sanitizer/lsan.supp names what Qt and
# the libraries under it leave behind at exit. Qt 6.8's X11 platform asks the
# desktop portal over D-Bus for its version at start, through a watcher it
# deletes only when the answer comes; with no session bus, as in the tests,
# none comes and the watcher is left at exit. Its stack runs through Qt, which
# has no frame pointers, so no suppression can name it: the tests turn the
# portal off instead (Qt then uses its own dialogs).
SANITIZER_ENV := QT_NO_XDG_DESKTOP_PORTAL=1 \
                 ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1 \
                 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
                 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

test-sanitize:
	CC=clang CXX=clang++ cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DCORE_ONLY=OFF -DSANITIZE=ON \
	  -DBUILD_TESTING=ON -DWARNINGS_AS_ERRORS=ON
	$(SANITIZER_ENV) cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# The .deb of the program `make run` builds (CPack strips it); its file name
# is printed last.
package: setup-package program
	rm -f $(RUNBUILD)/*.deb
	cd $(RUNBUILD) && cpack -G DEB
	@ls $(RUNBUILD)/*.deb

clean:
	rm -rf $(BUILD) $(RUNBUILD) $(SANBUILD) $(UNSIGNEDBUILD)

# Lays the C and C++ sources out as .clang-format says (tests/ keeps its
# hand-laid tables: its own .clang-format turns the formatter off there).
.PHONY: format
format:
	@command -v clang-format >/dev/null || { echo "make format needs clang-format (apt-get install clang-format)"; exit 1; }
	find src drivers bench fuzz tests \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format -i
