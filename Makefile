# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
PRESET_RUN ?= release
ARGS ?=
FUZZ_SECONDS ?= 15
FUZZ_JOBS ?= 1

.PHONY: run test deps build-run build-test package-check bench fuzz format clean

deps:
	@bash scripts/install-deps

build-run: deps
	cmake --preset $(PRESET_RUN) >/dev/null
	cmake --build --preset $(PRESET_RUN) -j $(JOBS)

# The game with a local tracker (tools/tracker-dev on a free port), stopped when the game quits.
run: build-run
	bash scripts/run-game build/$(PRESET_RUN) $(ARGS)

build-test: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

test: build-test
	ctest --preset asan -j $(JOBS)
	$(MAKE) --no-print-directory package-check

# Install to a staging prefix, compile the public headers alone, build the example host against the
# installed package, run the installed and the packaged game (scripts/check-package).
package-check: build-run
	bash scripts/check-package build/$(PRESET_RUN)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	bash scripts/run-benchmarks build/release

# libFuzzer targets (clang): FUZZ_SECONDS per target, FUZZ_JOBS fuzzing processes each.
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/run-fuzz build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
