# Two commands do everything on a fresh Debian 12 machine (as root):
#   make run    install what is missing, build, open Quelfit
#   make test   install what is missing, build, run every test through ctest
BUILD ?= build
JOBS ?= $(shell nproc)

# The fuzz targets (clang, ASan + UBSan) and how long each one runs.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS = loader table curvefile numbers

# The whole test suite once more, built by GCC with ASan + UBSan.
ASAN_BUILD ?= build-asan
SANITIZE = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

.PHONY: setup build run run-viewer test bench fuzz asan-test clean

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/fitter/quelfit

run-viewer: build
	$(BUILD)/viewer/quelplot

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/quelbench

# Each fuzzer runs in a folder of its own (the loader writes its files in the
# current one), in memory where /dev/shm allows, from the seeds in tests/fuzz
# and what earlier runs found.
FUZZ_DIR = $(CURDIR)/$(FUZZ_BUILD)
fuzz: setup
	@cmake -S . -B $(FUZZ_BUILD) -DQUEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$f $(FUZZ_DIR)/artifacts; \
	  work=$$(mktemp -d /dev/shm/quelfuzz.XXXXXX 2>/dev/null || mktemp -d); \
	  echo "fuzz_$$f: $(FUZZ_SECONDS) s"; \
	  (cd $$work && $(FUZZ_DIR)/tests/fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/$$f- \
	    $(FUZZ_DIR)/corpus/$$f $(CURDIR)/tests/fuzz/corpus/$$f 2>$(FUZZ_DIR)/$$f.log) \
	  || { rm -rf $$work; tail -n 40 $(FUZZ_DIR)/$$f.log; exit 1; }; \
	  rm -rf $$work; \
	  grep -E '^#[0-9]+.*DONE' $(FUZZ_DIR)/$$f.log; \
	done

# Line tables only (-g1) keep the reports' stack traces readable at a fraction
# of the build time of full debug information.
asan-test: setup
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_CXX_FLAGS="$(SANITIZE) -g1" -DQUEL_BENCH=OFF -DQUEL_PYTHON=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(ASAN_BUILD)

# Both programs with their desktop entries, icons and metainfo (DESTDIR is
# honoured), and a Debian package of them in $(BUILD).
PREFIX ?= /usr/local
.PHONY: install package

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack
