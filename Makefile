# The two commands of the quick start, the ARM builds under emulation, and
# the benchmarks.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test cross-test bench bench-smoke pictures package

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
