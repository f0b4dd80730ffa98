# The door to the project. `make play` builds the game and starts it; `make
# test` builds it and runs its whole suite. Every other target installs what
# it needs (scripts/install-deps), then runs its preset (CMakePresets.json),
# each in a build folder of its own, or its script; HACKING.md says what each
# does.
SETUP  := scripts/install-deps
PRESET ?= default
# Passed on to ctest, e.g. `make test ARGS='-R transcript.status_report'`.
ARGS   ?=
export CMAKE_BUILD_PARALLEL_LEVEL ?= $(shell nproc 2>/dev/null || echo 2)
export CTEST_PARALLEL_LEVEL ?= $(CMAKE_BUILD_PARALLEL_LEVEL)
# `make fuzz FUZZ_SECONDS=20` reaches the fuzzer's run (60 s unless said).
export FUZZ_SECONDS

# The build folder of a preset, as CMakePresets.json says.
build_dir = $$(cmake -DPRESET=$(1) -P cmake/PresetDir.cmake)
# Configure and build one preset; then test it.
built = cmake --preset $(1) && cmake --build --preset $(1)
preset = $(call built,$(1)) && ctest --preset $(1) $(ARGS)
# Root's own commands, through sudo for anyone else.
as_root = $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: all play test quick test-slow transcript bless update-po sanitize coverage fuzz lint bench package fresh-check web \
        play-web test-web test-web-quick fuzz-web bench-web listen-web windows test-windows windows-package arm64 test-arm64 \
        reproducible-check clean

all:
	$(call built,$(PRESET))

play:
	$(SETUP) play && $(call built,$(PRESET)) --target rozbitek && "$(call build_dir,$(PRESET))/rozbitek"

test:
	$(SETUP) play test && $(call preset,$(PRESET))

# Every test but the package's and valgrind's, for the loop of a change.
quick:
	$(SETUP) play test && $(call built,default) && ctest --preset quick $(ARGS)

# The tests that hold the game to time limits, on a tenth of one core with
# limits ten times as long: what they prove holds on Debian's slowest machines.
test-slow:
	$(SETUP) play test && $(call built,slow) && $(as_root) scripts/slow-cpu ctest --preset slow $(ARGS)

# Plays one transcript, NAME, against the built game: the loop of a new case.
transcript:
	$(SETUP) play && $(call built,default) --target rozbitek && python3 tests/run_transcript.py $(NAME) "$(call build_dir,default)/rozbitek" && echo "$(NAME): played as written"

# Rewrites every transcript's .out (or NAME's) from what the game writes, and shows what changed.
bless:
	$(SETUP) play test && $(call built,default) --target rozbitek && python3 tests/run_transcript.py --bless $(NAME) -- "$(call build_dir,default)/rozbitek"

# Writes the translators' templates anew from the sources and merges them into
# every translation (po/, web/po/): the texts a translation lacks then fail the build.
update-po:
	$(SETUP) po && scripts/update-po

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
	$(SETUP) play package $(ARCH) && scripts/make-package $(if $(ARCH),--arch $(ARCH))

fresh-check:
	$(SETUP) fresh && $(as_root) scripts/fresh-check $(FRESH_CHECK_FLAGS)

web:
	$(SETUP) web && $(call built,web)

# Serves the site on this machine only, compressed as a web host serves it,
# on a free port; Ctrl-C stops it.
play-web: web
	python3 scripts/site_server.py "$(call build_dir,web)/site"

# The browser tests mostly wait on the pages they drive: twice as many run at
# once as there are cores.
test-web:
	$(SETUP) web test-web && $(call built,web) && ctest --preset web --parallel $$((2 * $(CTEST_PARALLEL_LEVEL))) $(ARGS)

# The loop of a page change: the page's tests in Chromium alone, without the
# long ones (every transcript, the random and recorded days).
test-web-quick:
	$(SETUP) web test-web && $(call built,web) && ctest --preset web-quick --parallel $$((2 * $(CTEST_PARALLEL_LEVEL))) $(ARGS)

# What Orca speaks as the page is played (BROWSER=firefox for Firefox ESR).
listen-web: web
	$(SETUP) listen && /usr/bin/python3 scripts/listen_with_orca.py "$(call build_dir,web)/site" "$(BROWSER)" $(PAGE)

# Random days of a player's on the page, for as long as ROZBITEK_DAY_RUNS days
# (2000 unless said) take in each engine, from a fresh seed (or ROZBITEK_DAY_SEED).
fuzz-web:
	$(SETUP) web test-web && $(call built,web) && ctest --preset fuzz-web $(ARGS)

# The page opened as a phone on a slow network opens it, against its targets.
bench-web:
	$(SETUP) web bench-web && $(call built,web) && ctest --preset bench-web

windows:
	$(SETUP) windows && $(call built,windows)

test-windows:
	$(SETUP) windows && $(call preset,windows)

windows-package:
	$(SETUP) windows && $(call built,windows) --target windows_zip

arm64:
	$(SETUP) arm64 && $(call built,arm64)

test-arm64:
	$(SETUP) arm64 test && $(call preset,arm64)

# Every artifact built twice under different conditions, and compared.
reproducible-check:
	$(SETUP) play package web windows reproducible && scripts/reproducible-check

clean:
	rm -rf build build-*
