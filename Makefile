# The two commands of the quick start, the ARM builds under emulation, the
# benchmarks, the pictures and the package, and the hardening runs.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

.PHONY: run test cross-test bench bench-smoke pictures package test-sanitize fuzz

run:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCIVKA_TESTS=OFF
	cmake --build build -j $(JOBS) --target civka
	./build/civka

test:
	./scripts/test-deps
	cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCIVKA_TESTS=ON
	cmake --build build-tests -j $(JOBS)
	cd build-tests && ctest --output-on-failure -j $(JOBS)

cross-test:
	JOBS=$(JOBS) ./scripts/cross-test

# Figures, not a test: prints one table of civka beside its references.
bench:
	./bench/deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCIVKA_TESTS=OFF -DCIVKA_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/civka_bench $(BENCH_ARGS)

# The benchmarks in a few seconds, to see that they still run.
bench-smoke:
	$(MAKE) bench BENCH_ARGS=--quick

# The pictures of the README, under docs/, from scripted runs of the program.
pictures:
	./scripts/test-deps
	cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCIVKA_TESTS=ON
	cmake --build build-tests -j $(JOBS) --target civka_pictures
	mkdir -p docs
	./build-tests/civka_pictures docs

# The Debian package, as build-package/civka_<version>_<architecture>.deb.
package:
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCIVKA_TESTS=OFF
	cmake --build build-package -j $(JOBS)
	cd build-package && cpack

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer;
# any finding, a leak included, fails the run.
test-sanitize:
	./scripts/test-deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCIVKA_TESTS=ON -DCIVKA_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every fuzzer of tests/fuzz for FUZZ_SECONDS seconds.
fuzz:
	./scripts/fuzz $(FUZZ_SECONDS)
