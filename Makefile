# The door to the project. `make play` builds the game and starts it; `make
# test` builds it and runs every test. Every other target installs what it
# needs (scripts/install-deps), then runs its preset (CMakePresets.json), each
# in a build folder of its own; HACKING.md says what each does.
SETUP  := scripts/install-deps
PRESET ?= default
# Passed on to ctest, e.g. `make test ARGS='-R transcript.status_report'`.
ARGS   ?=
export CMAKE_BUILD_PARALLEL_LEVEL ?= $(shell nproc 2>/dev/null || echo 2)
export CTEST_PARALLEL_LEVEL ?= $(CMAKE_BUILD_PARALLEL_LEVEL)
# `make fuzz FUZZ_SECONDS=20` reaches the fuzzer's run (60 s unless said).
export FUZZ_SECONDS

# The build folder of a preset, as CMakePresets.json names it.
build_dir = build$(if $(filter default,$(1)),,-$(1))
# Configure, build and test one preset.
preset = cmake --preset $(1) && cmake --build --preset $(1) && ctest --preset $(1) $(ARGS)

.PHONY: all play test test-slow bless sanitize coverage fuzz lint bench package fresh-check web play-web \
        test-web bench-web listen-web windows test-windows windows-package arm64 test-arm64 reproducible-check clean

all:
	cmake --preset $(PRESET) && cmake --build --preset $(PRESET)

play:
	$(SETUP) play && cmake --preset $(PRESET) && cmake --build --preset $(PRESET) --target rozbitek
	./$(call build_dir,$(PRESET))/rozbitek

test:
	$(SETUP) play test && $(call preset,$(PRESET))

# The tests that hold the game to time limits, on a tenth of one core with
# limits ten times as long: what they prove holds on Debian's slowest machines.
test-slow:
	$(SETUP) play test && cmake --preset slow && cmake --build --preset slow && $(if $(filter 0,$(shell id -u)),,sudo) scripts/slow-cpu ctest --preset slow $(ARGS)

# Rewrites tests/transcripts/NAME.out from what the game writes; read the diff.
bless:
	$(SETUP) play test && cmake --preset default && cmake --build --preset default --target rozbitek
	python3 tests/run_transcript.py --bless $(NAME) build/rozbitek

sanitize:
	$(SETUP) play test && $(call preset,sanitize)

coverage:
	$(SETUP) play test checks && cmake --workflow --preset coverage

fuzz:
	$(SETUP) play test checks && cmake --workflow --preset fuzz

lint:
	$(SETUP) play test checks && cmake --workflow --preset lint

bench:
	$(SETUP) play test bench && $(call preset,bench)

# The Debian packages, from the source package debian/ describes; ARCH=arm64
# cross-builds them.
package:
	$(SETUP) play package $(ARCH) && scripts/build-package $(if $(ARCH),--arch $(ARCH))

fresh-check:
	$(SETUP) fresh && $(if $(filter 0,$(shell id -u)),,sudo) python3 tests/run_fresh_check.py $(FRESH_CHECK_FLAGS)

web:
	$(SETUP) web && cmake --preset web && cmake --build --preset web

# Serves the site on this machine only, compressed as a web host serves it,
# on a free port; Ctrl-C stops it.
play-web: web
	python3 web/site_server.py build-web/site

test-web:
	$(SETUP) web && $(call preset,web)

# What Orca speaks as the page is played (BROWSER=firefox for Firefox ESR).
listen-web: web
	$(SETUP) listen && /usr/bin/python3 web/listen_with_orca.py build-web/site $(BROWSER)

# The page opened as a phone on a slow network opens it, against its targets.
bench-web:
	$(SETUP) web bench-web && cmake --preset web && cmake --build --preset web && ctest --preset bench-web

windows:
	$(SETUP) windows && cmake --preset windows && cmake --build --preset windows

test-windows:
	$(SETUP) windows && $(call preset,windows)

arm64:
	$(SETUP) arm64 && cmake --preset arm64 && cmake --build --preset arm64

test-arm64:
	$(SETUP) arm64 test && $(call preset,arm64)

windows-package:
	$(SETUP) windows && cmake --preset windows && cmake --build --preset windows --target windows_zip

# Every artifact built twice under different conditions, and compared.
reproducible-check:
	$(SETUP) play package web windows reproducible && scripts/reproducible-check

clean:
	rm -rf build build-*
