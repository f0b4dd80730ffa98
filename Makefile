# Thin wrapper over CMake. `make play` installs what building the game needs,
# builds it into build/ and starts it; `make test` installs what the tests
# need and runs every test; `make` only builds. The other targets each use a
# build folder of their own, so they never disturb the plain build.
BUILD_DIR    ?= build
BUILD_TYPE   ?= Release
CMAKE        ?= cmake
CTEST        ?= ctest
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
SETUP        ?= scripts/install-deps

SANITIZE_DIR := build-sanitize
COVERAGE_DIR := build-coverage
FUZZ_DIR     := build-fuzz
PACKAGE_DIR  := build-package
BENCH_DIR    := build-bench
WEB_DIR      := build-web
WINDOWS_DIR  := build-windows
# Debian's Emscripten finds its JavaScript modules there; the tests run the
# game's Node build with plain node.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: all configure play test bench package sanitize coverage fuzz lint fresh-check \
        web play-web test-web windows windows-package test-windows clean

all: configure
	$(CMAKE) --build $(BUILD_DIR) --parallel $(JOBS)

configure:
	$(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

play:
	$(SETUP) play
	$(MAKE) --no-print-directory configure
	$(CMAKE) --build $(BUILD_DIR) --target rozbitek --parallel $(JOBS)
	./$(BUILD_DIR)/rozbitek

test:
	$(SETUP) play test
	$(MAKE) --no-print-directory all
	$(CTEST) --test-dir $(BUILD_DIR) --output-on-failure --parallel $(JOBS)

# The game against the least any implementation can do, in a build of its own
# that holds the floor program (to the transcripts first).
bench:
	$(SETUP) play bench
	$(CMAKE) -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DROZBITEK_BENCH=ON $(CMAKE_FLAGS)
	$(CMAKE) --build $(BENCH_DIR) --target rozbitek floor peak_memory --parallel $(JOBS)
	$(CTEST) --test-dir $(BENCH_DIR) --label-regex floor --output-on-failure --parallel $(JOBS)
	python3 bench/run_bench.py $(BENCH_DIR)/rozbitek $(BENCH_DIR)/bench/floor \
	  $(BENCH_DIR)/tests/peak_memory $(BENCH_DIR)/work

# The Debian package, from a build of its own that links Debian's shared C++
# runtime: left in build-package/.
package:
	$(SETUP) play package
	$(CMAKE) -S . -B $(PACKAGE_DIR) -C cmake/DebianPackage.cmake $(CMAKE_FLAGS)
	$(CMAKE) --build $(PACKAGE_DIR) --parallel $(JOBS)
	cd $(PACKAGE_DIR) && cpack

# The game and all of its tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(SETUP) play test
	$(CMAKE) -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DROZBITEK_SANITIZE=ON $(CMAKE_FLAGS)
	$(CMAKE) --build $(SANITIZE_DIR) --parallel $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(CTEST) --test-dir $(SANITIZE_DIR) --output-on-failure --parallel $(JOBS)

# Line and branch coverage of src/ over the whole suite (gcc and gcovr).
coverage:
	$(SETUP) play test checks
	$(CMAKE) -S . -B $(COVERAGE_DIR) -DCMAKE_BUILD_TYPE=Debug -DROZBITEK_COVERAGE=ON $(CMAKE_FLAGS)
	find $(COVERAGE_DIR) -name '*.gcda' -delete
	$(CMAKE) --build $(COVERAGE_DIR) --parallel $(JOBS)
	find $(COVERAGE_DIR) -name '*.gcda' -delete
	$(CTEST) --test-dir $(COVERAGE_DIR) --output-on-failure --parallel $(JOBS)
	gcovr --root . --filter 'src/' --object-directory $(COVERAGE_DIR) \
	  --exclude-throw-branches --exclude-unreachable-branches \
	  --txt --print-summary --fail-under-line 100

# libFuzzer over the game's input, seeded with the transcripts' replies, for FUZZ_SECONDS.
fuzz:
	$(SETUP) play test checks
	$(CMAKE) -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DROZBITEK_FUZZ=ON $(CMAKE_FLAGS)
	$(CMAKE) --build $(FUZZ_DIR) --parallel $(JOBS)
	python3 tests/common.py --write-replies $(FUZZ_DIR)/corpus
	./$(FUZZ_DIR)/tests/fuzz/fuzz_game $(FUZZ_DIR)/corpus -max_total_time=$(FUZZ_SECONDS) \
	  -timeout=5 -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/

lint:
	$(SETUP) play checks
	$(MAKE) --no-print-directory configure
	status=0; \
	clang-tidy -p $(BUILD_DIR) --quiet --warnings-as-errors='*' src/*.cpp tests/*.cpp tests/fuzz/*.cpp \
	  || status=1; \
	cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
	  --error-exitcode=1 --inline-suppr --quiet --suppress=missingIncludeSystem -I src src || status=1; \
	exit $$status

# The README's two commands, tried as a newcomer on a fresh Debian 12 would
# (FRESH_CHECK_FLAGS=--ci: CI's own script there instead, as root).
fresh-check:
	$(SETUP) fresh
	$(if $(filter 0,$(shell id -u)),,sudo) python3 tests/run_fresh_check.py $(FRESH_CHECK_FLAGS)

# The game compiled to WebAssembly, and the page that plays it: a static site
# in build-web/site.
web:
	$(SETUP) web
	$(EMSCRIPTEN_ENV) emcmake $(CMAKE) -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=node $(CMAKE_FLAGS)
	$(EMSCRIPTEN_ENV) $(CMAKE) --build $(WEB_DIR) --parallel $(JOBS)
	@echo "The site, $$(du -sk $(WEB_DIR)/site | cut -f1) KiB: $(WEB_DIR)/site"

# Serves the site on this machine only, on a free port; Ctrl-C stops it.
play-web: web
	@echo "Open the address below in a browser."
	python3 -u -m http.server --bind 127.0.0.1 --directory $(WEB_DIR)/site 0

# Every transcript under Node and in headless Chromium, and a session typed
# key by key.
test-web: web
	$(CTEST) --test-dir $(WEB_DIR) --output-on-failure --parallel $(JOBS)

# The game for 64-bit Windows, cross-compiled with MinGW-w64:
# build-windows/rozbitek.exe, needing no DLL beyond Windows' own.
windows:
	$(SETUP) windows
	$(CMAKE) -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	$(CMAKE) --build $(WINDOWS_DIR) --parallel $(JOBS)

# The zip to hand to Windows players, left in build-windows/.
windows-package: windows
	cd $(WINDOWS_DIR) && cpack

# The unit tests, every transcript and the stream cases under wine.
test-windows: windows
	$(CTEST) --test-dir $(WINDOWS_DIR) --output-on-failure --parallel $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(COVERAGE_DIR) $(FUZZ_DIR) $(PACKAGE_DIR) $(BENCH_DIR) $(WEB_DIR) $(WINDOWS_DIR)
