# The README's two commands: `make run` and `make test`. Both first run `setup`,
# which installs the Debian packages the project needs (and does nothing when
# they are all there).

PACKAGES := g++ make cmake pkg-config qt6-base-dev libpugixml-dev libhidapi-dev \
            libgtest-dev libbenchmark-dev clang libclang-rt-14-dev \
            xvfb xdotool x11-utils imagemagick libx11-dev fonts-dejavu-core
JOBS     := $(shell nproc 2>/dev/null || echo 2)
BUILD    := build
SANBUILD := build-sanitize

.PHONY: setup build run test test-main test-sanitize clean

setup:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  sudo=""; [ "$$(id -u)" = 0 ] || sudo=sudo; \
	  echo "installing:$$missing"; \
	  $$sudo apt-get update && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples && ../$(BUILD)/Project1

# Everything: the full build's tests (widgets, real window, benchmarks' smoke
# runs), then the Qt-free core and the fuzzers under ASan and UBSan.
test: build
	$(MAKE) test-main test-sanitize

test-main:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	CC=clang CXX=clang++ cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DCORE_ONLY=ON -DSANITIZE=ON
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(SANBUILD)

# Lays the C and C++ sources out as .clang-format says (tests/ keeps its
# hand-laid tables: its own .clang-format turns the formatter off there).
.PHONY: format
format:
	@command -v clang-format >/dev/null || { echo "make format needs clang-format (apt-get install clang-format)"; exit 1; }
	find src drivers bench fuzz tests \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format -i
