# The two commands of the quick start, and the ARM builds under emulation.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test cross-test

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
