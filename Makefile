# Thin wrapper over CMake. `make run` and `make test` do all set-up on a fresh machine.
JOBS ?= $(shell nproc)
RUN_DIR   := build/run
TEST_DIR  := build/test
BENCH_DIR := build/bench
TSAN_DIR  := build/tsan
# The tests whose code runs on more than one thread.
TSAN_TESTS ?= test_lzh|test_macro_runner|test_background_save|test_data_module|test_note_tabs|test_macro_commands|test_patient_data_form|test_record_in_main_window|test_backup_plan

FUZZ_SECONDS ?= 60

.PHONY: all run test tsan bench fuzz deps build format clean

all: build

deps:
	@scripts/deps

$(RUN_DIR)/CMakeCache.txt: | deps
	@cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEDROVA_TESTS=OFF >/dev/null

build: deps $(RUN_DIR)/CMakeCache.txt
	@cmake --build $(RUN_DIR) -j $(JOBS)

run: build
	$(RUN_DIR)/bin/medrova $(ARGS)

$(TEST_DIR)/CMakeCache.txt: | deps
	@cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DMEDROVA_SANITIZE=ON >/dev/null

test: deps $(TEST_DIR)/CMakeCache.txt
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

$(TSAN_DIR)/CMakeCache.txt: | deps
	@cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DMEDROVA_TSAN=ON >/dev/null

# ThreadSanitizer over the tests whose code runs on several threads; any report fails.
tsan: deps $(TSAN_DIR)/CMakeCache.txt
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(subst |, ,$(TSAN_TESTS))
	@cd $(TSAN_DIR) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1" \
	  ctest --output-on-failure -j $(JOBS) -R '^($(TSAN_TESTS))$$'

$(BENCH_DIR)/CMakeCache.txt: | deps
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DMEDROVA_BENCH=ON >/dev/null

bench: deps $(BENCH_DIR)/CMakeCache.txt
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BENCH_DIR)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b" || exit 1; done

# Builds the fuzz targets with clang in build/fuzz and runs each for FUZZ_SECONDS.
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
