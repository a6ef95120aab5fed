# Orvane: build, run, test and benchmark. CMake + Ninja underneath; every target installs what
# is missing first (scripts/bootstrap, quiet when all is there).
JOBS ?= $(shell nproc)
RELEASE := build/release
TEST := build/test
FUZZ := build/fuzz
BENCH := build/bench
SCREENSHOTS := build/screenshots
# Where `make install` puts orvane and orvane-tool (PREFIX/bin; the program's files in
# PREFIX/share/orvane, its menu entry, icon and manual pages under PREFIX/share).
PREFIX ?= $(HOME)/.local

.PHONY: all run install installer deb test bench screenshots bootstrap clean format

all: $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)

bootstrap:
	@scripts/bootstrap

$(RELEASE)/build.ninja: | bootstrap
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF

$(TEST)/build.ninja: | bootstrap
	cmake -S . -B $(TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON

$(BENCH)/build.ninja: | bootstrap
	cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_BENCH=ON

# The first build compiles everything (several minutes on two cores); later ones only what
# changed.
run: bootstrap
	@[ -x $(RELEASE)/src/app/orvane ] || echo "make run: building Orvane first (build/release/); the first build takes several minutes."
	@$(MAKE) --no-print-directory all
	@scripts/run-orvane $(RELEASE)/src/app/orvane

install: all
	cmake --install $(RELEASE) --prefix "$(PREFIX)"
	@case ":$$PATH:" in *":$(PREFIX)/bin:"*) ;; *) echo "make install: add $(PREFIX)/bin to PATH to run orvane and orvane-tool by name.";; esac

# orvane-setup: one file that installs Orvane for the account that runs it (into
# ~/.local/share/orvane, with menu entries and a desktop launcher) and can remove it again.
installer: $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS) --target installer
	@echo "make installer: $(RELEASE)/orvane-setup"

# The Debian package (build/orvane_VERSION_ARCH.deb) from the release build, checked with
# lintian, desktop-file-validate and appstreamcli; install it with
# `sudo apt-get install ./build/orvane_*.deb`.
deb: all
	@set -e; package=$$(scripts/build-deb $(RELEASE) build); tests/package/check-deb "$$package"

# The fuzz targets are built with clang into $(FUZZ) and each runs for a few seconds under
# libFuzzer (tests/fuzz/CMakeLists.txt).
$(FUZZ)/build.ninja: | bootstrap
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DORVANE_SANITIZE=ON -DORVANE_FUZZ_ONLY=ON

# The tests run on the debug build; the release build (what `make`, `make install` and the
# packages ship, warnings as errors at -O2, where GCC finds more) is compiled too, so that a
# fault only the optimiser reports cannot pass unnoticed.
test: bootstrap $(TEST)/build.ninja $(FUZZ)/build.ninja $(RELEASE)/build.ninja
	cmake --build $(TEST) -j $(JOBS)
	cmake --build $(RELEASE) -j $(JOBS)
	ctest --test-dir $(TEST) --output-on-failure -j $(JOBS) --timeout 300
	cmake --build $(FUZZ) -j $(JOBS)
	ctest --test-dir $(FUZZ) --output-on-failure -j $(JOBS) --timeout 300

bench: $(BENCH)/build.ninja
	@scripts/bootstrap --bench
	cmake --build $(BENCH) -j $(JOBS)
	bench/run $(BENCH)

# Pictures of the program's windows, drawn offscreen: $(SCREENSHOTS)/*.png
screenshots: $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS) --target ui-screenshots
	QT_QPA_PLATFORM=offscreen $(RELEASE)/tools/ui-screenshots/ui-screenshots $(SCREENSHOTS)

# Lays out every C++ source as .clang-format says; `make test` fails on a file that differs.
format: bootstrap
	scripts/format

clean:
	rm -rf build
