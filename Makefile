# The front door: make, make demo, make check, make bench, make fuzz, make install.

BUILD      ?= build
TESTBUILD  ?= build-test
BENCHBUILD ?= build-bench
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

# The sanitizer and fuzzer runtime of the installed clang (before clang is
# there, that of Debian's default clang, which DEPS installs).
CLANG_MAJOR := $(shell clang -dumpversion 2>/dev/null | cut -d. -f1)
CLANG_RT    := $(if $(CLANG_MAJOR),libclang-rt-$(CLANG_MAJOR)-dev,libclang-rt-dev)

# Debian packages the build, the tests and the demo need.
DEPS := cmake ninja-build g++ clang $(CLANG_RT) libgtest-dev libbenchmark-dev \
        libncurses-dev tmux mtools dosfstools jq libcairo2-dev libfontconfig-dev \
        fonts-dejavu-core poppler-utils groff-base man-db libarchive-dev \
        zlib1g-dev liblzma-dev libbz2-dev libzstd-dev nettle-dev libdsk-utils zip unzip p7zip-full

.PHONY: all deps demo check bench fuzz install clean

all:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DFJ_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# Installs what is missing, and only that, and only when run as root.
deps:
	@missing=""; for p in $(DEPS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	  else \
	    echo "missing Debian packages:$$missing (run as root, or install them)"; \
	  fi; \
	fi

demo: deps all
	@grep -v '^#' examples/sample-disk.dates | while read d t f; do touch -d "$$d $$t" "examples/sample-disk/$$f"; done
	FLOPPYJACKET_A="$(CURDIR)/examples/sample-disk" $(BUILD)/floppyjacket

check: deps
	cmake -S . -B $(TESTBUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DFJ_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz FUZZ_SECONDS=10

bench: deps
	cmake -S . -B $(BENCHBUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DFJ_TESTS=OFF -DFJ_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	@for b in $(BENCHBUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b" || exit 1; done

# Each fuzz target runs FUZZ_SECONDS over its corpus; see fuzz/run.sh.
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFJ_TESTS=OFF -DFJ_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(BENCHBUILD) build-fuzz
