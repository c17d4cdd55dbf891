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
# test's certificate.
TEST_PACKAGES    := libgtest-dev libbenchmark-dev clang libclang-rt-dev llvm \
                    xvfb xdotool x11-utils imagemagick libx11-dev fonts-dejavu-core \
                    valgrind $(PACKAGE_PACKAGES) lintian umockdev libumockdev-dev \
                    desktop-file-utils appstream binutils man-db systemd \
                    chromium chromium-driver python3-selenium openssl

JOBS     := $(shell nproc 2>/dev/null || echo 2)
BUILD    := build
RUNBUILD := build-run
SANBUILD := build-sanitize

.PHONY: setup setup-test setup-package program run test test-main test-sanitize package clean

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

setup:
	$(call install_missing,$(PACKAGES))

setup-package:
	$(call install_missing,$(PACKAGES) $(PACKAGE_PACKAGES))

setup-test:
	$(call install_missing,$(PACKAGES) $(TEST_PACKAGES))

# The program alone: no tests, and a new compiler warning does not stop it.
program: setup
	cmake -S . -B $(RUNBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DWARNINGS_AS_ERRORS=OFF
	cmake --build $(RUNBUILD) -j $(JOBS)

run: program
	cd examples && ../$(RUNBUILD)/Project1

# Everything, with warnings as errors: the full build's tests (widgets, real
# window, the package, benchmarks' smoke runs), then the whole program, its
# tests and the fuzzers under ASan and UBSan.
test: setup-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DWARNINGS_AS_ERRORS=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(MAKE) test-main test-sanitize

test-main:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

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
	rm -rf $(BUILD) $(RUNBUILD) $(SANBUILD)

# Lays the C and C++ sources out as .clang-format says (tests/ keeps its
# hand-laid tables: its own .clang-format turns the formatter off there).
.PHONY: format
format:
	@command -v clang-format >/dev/null || { echo "make format needs clang-format (apt-get install clang-format)"; exit 1; }
	find src drivers bench fuzz tests \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format -i
