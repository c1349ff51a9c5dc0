# The front door: make, make demo, make check, make bench, make fuzz,
# make install, make uninstall, make deb, make pictures.

BUILD      ?= build
TESTBUILD  ?= build-test
BENCHBUILD ?= build-bench
PREFIX     ?= /usr/local
DESTDIR    ?=
JOBS       ?= $(shell nproc)
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

# The sanitizer and fuzzer runtime of the installed clang (before clang is
# there, that of Debian's default clang).
CLANG_MAJOR := $(shell clang -dumpversion 2>/dev/null | cut -d. -f1)
CLANG_RT    := $(if $(CLANG_MAJOR),libclang-rt-$(CLANG_MAJOR)-dev,libclang-rt-dev)

# Debian packages, by what needs them. The program (both programs, built
# and run): every target needs these.
DEPS       := cmake ninja-build g++ pkgconf libncurses-dev libarchive-dev liblzma-dev \
              libcairo2-dev libfontconfig-dev zlib1g-dev libpaper-dev fonts-dejavu-core
# The tests' own: GoogleTest, and the real tools they make disks and check
# pages with.
DEPS_CHECK := libgtest-dev tmux mtools dosfstools libdsk-utils zip unzip p7zip-full \
              xz-utils bzip2 poppler-utils groff-base man-db bash-completion jq \
              cpmtools cc1541 hfsutils unadf libpaper-utils
# The browser the shelf page's tests open it in.
DEPS_CHECK += chromium-headless-shell
# The fuzzers' compiler and its runtime.
DEPS_FUZZ  := clang $(CLANG_RT)
# The benchmarks' library and the peers they are measured against.
DEPS_BENCH := libbenchmark-dev mtools libdsk-utils zip unzip xz-utils p7zip-full poppler-utils ncurses-bin cc1541 hfsutils
# What makes and checks the Debian package (its build dependencies come
# from debian/control).
DEPS_DEB   := dpkg-dev debhelper lintian

# $(call need,PACKAGES): those of PACKAGES that are not installed are
# installed with apt-get when run as root; otherwise they are named, with
# the command that installs them, and make stops. Not on Debian (no
# dpkg-query), nothing is checked.
define need
@command -v dpkg-query >/dev/null 2>&1 || exit 0; \
missing=""; for p in $(1); do \
  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
done; \
[ -z "$$missing" ] && exit 0; \
if [ "$$(id -u)" = 0 ]; then \
  echo "installing:$$missing"; \
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
else \
  echo "missing Debian packages:$$missing"; \
  echo "install them with:  sudo apt-get install$$missing"; \
  echo "(or run this make as root, which installs them)"; \
  exit 1; \
fi
endef

DEB_VERSION  = $(shell dpkg-parsechangelog -S Version 2>/dev/null || sed -n '1s/.*(\(.*\)).*/\1/p' debian/changelog)
DEB_ARCH     = $(shell dpkg --print-architecture 2>/dev/null)

.PHONY: all deps demo check bench fuzz install uninstall deb pictures clean

all: deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DFJ_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# What the program needs, and only that.
deps:
	$(call need,$(DEPS))

# The form on the sample disk, with LPT1 drawn into a PDF. The program's
# own exit status (1 when a sleeve did not reach its port) is told, not
# turned into make's error.
DEMO_PDF := sample.pdf
demo: all
	@grep -v '^#' examples/sample-disk.dates | while read d t f; do touch -d "$$d $$t" "examples/sample-disk/$$f"; done
	@rm -f $(DEMO_PDF)
	@echo "Drive A: is examples/sample-disk; destination 1 (LPT1) draws into $(DEMO_PDF)."
	@FLOPPYJACKET_A="$(CURDIR)/examples/sample-disk" \
	  FLOPPYJACKET_LPT1='|"$(CURDIR)/$(BUILD)/floppyjacket-pdf" -o "$(CURDIR)/$(DEMO_PDF)"' \
	  $(BUILD)/floppyjacket; status=$$?; \
	if [ -s $(DEMO_PDF) ]; then echo "The sleeve printed on LPT1 is in $(CURDIR)/$(DEMO_PDF)."; \
	else echo "Nothing was printed on LPT1, so there is no $(DEMO_PDF)."; fi; \
	[ $$status = 0 ] || echo "floppyjacket ended with exit status $$status: a sleeve did not reach its port or file."

check: deps
	$(call need,$(DEPS_CHECK) $(DEPS_FUZZ))
	cmake -S . -B $(TESTBUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DFJ_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz FUZZ_SECONDS=10

# bench_flux's floor, flux_floor.c, is looked for in ../shared/bench unless
# FLUX_FLOOR names it.
FLUX_FLOOR ?=
bench: deps
	$(call need,$(DEPS_BENCH))
	cmake -S . -B $(BENCHBUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DFJ_TESTS=OFF -DFJ_BENCH=ON \
	  $(if $(FLUX_FLOOR),-DFJ_FLUX_FLOOR=$(abspath $(FLUX_FLOOR)))
	cmake --build $(BENCHBUILD) -j $(JOBS)
	@for b in $(BENCHBUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b" || exit 1; done

# Each fuzz target runs FUZZ_SECONDS over its corpus; see fuzz/run.sh.
FUZZ_SECONDS ?= 60
fuzz: deps
	$(call need,$(DEPS_FUZZ))
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFJ_TESTS=OFF -DFJ_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# Installs under $(DESTDIR)$(PREFIX); CMake lists each file it installed in
# $(BUILD)/install_manifest.txt (without DESTDIR), and uninstall, given the
# same DESTDIR, removes exactly those.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@printf '%s\n' "DESTDIR=$(DESTDIR)" "PREFIX=$(PREFIX)" > $(BUILD)/install_place.txt

# Removes what the last install put there, only there: an uninstall that
# names another DESTDIR or PREFIX than that install is refused, and one
# after the files are gone has nothing to do.
uninstall:
	@if [ ! -f $(BUILD)/install_manifest.txt ]; then echo "nothing installed from $(BUILD) is left to remove"; exit 0; fi; \
	if [ -f $(BUILD)/install_place.txt ] && \
	   [ "$$(cat $(BUILD)/install_place.txt)" != "$$(printf '%s\n' "DESTDIR=$(DESTDIR)" "PREFIX=$(PREFIX)")" ]; then \
	  echo "the last install from $(BUILD) went elsewhere:"; sed 's/^/  /' $(BUILD)/install_place.txt; \
	  echo "uninstall with the same DESTDIR and PREFIX (this one: DESTDIR=$(DESTDIR) PREFIX=$(PREFIX))"; exit 1; \
	fi; \
	while IFS= read -r f || [ -n "$$f" ]; do \
	  case "$$f" in "$(DESTDIR)"/*) ;; *) f="$(DESTDIR)$$f" ;; esac; \
	  if [ -e "$$f" ] || [ -L "$$f" ]; then echo "removing $$f"; rm -f -- "$$f" || exit 1; fi; \
	done < $(BUILD)/install_manifest.txt; \
	rm -f $(BUILD)/install_manifest.txt $(BUILD)/install_place.txt

# The Debian packages, built as Debian builds them (the quick tests
# included) in a copy of the tree under $(DEBBUILD), so that everything
# dpkg-buildpackage writes beside the tree stays inside this one; checked by
# lintian. The changelog's only entry closes no bug: these packages are
# built from the project's tree, not uploaded, so that tag alone is not
# asked for (without an override shipped in a package).
DEBBUILD ?= build-deb
deb:
	$(call need,$(DEPS_DEB))
	@if ! dpkg-checkbuilddeps >/dev/null 2>&1; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing the build dependencies of debian/control"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ./ >/dev/null; \
	  else dpkg-checkbuilddeps; echo "install them with:  sudo apt-get build-dep ./"; exit 1; fi; \
	fi
	rm -rf $(DEBBUILD) && mkdir -p $(DEBBUILD)/floppyjacket
	tar -c --exclude='./build*' --exclude=./.git --exclude='./*.deb' --exclude=./sample.pdf -f - . | tar -x -C $(DEBBUILD)/floppyjacket
	cd $(DEBBUILD)/floppyjacket && dpkg-buildpackage -us -uc -b -j$(JOBS)
	rm -rf $(DEBBUILD)/floppyjacket
	lintian --pedantic --fail-on error,warning,info,pedantic --suppress-tags initial-upload-closes-no-bugs \
	  $(DEBBUILD)/floppyjacket_$(DEB_VERSION)_$(DEB_ARCH).changes
	@echo "built in $(CURDIR)/$(DEBBUILD); install with: sudo apt install ./$(DEBBUILD)/floppyjacket_$(DEB_VERSION)_$(DEB_ARCH).deb ./$(DEBBUILD)/floppyjacket-pdf_$(DEB_VERSION)_$(DEB_ARCH).deb"

# The README's pictures, made by this build from the sample disk (the
# tests compare docs/ with what the build makes).
pictures: all
	$(call need,mtools tmux)
	sh docs/pictures.sh $(BUILD) docs

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(BENCHBUILD) build-fuzz $(DEBBUILD)
