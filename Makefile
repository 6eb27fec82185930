# The README's commands. `make` builds the release binary at build/release/tavlorix.
# Each build is a preset of CMakePresets.json.
PREFIX ?= /usr/local
BUILD_RELEASE := build/release
BUILD_TEST := build/test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all release test tsan thread-safety demo install uninstall package deps clean format fuzz

all: release

deps:
	@sh tools/ensure-deps.sh

release: deps
	@cmake --preset release -B $(BUILD_RELEASE) >/dev/null
	@cmake --build $(BUILD_RELEASE) -j $(JOBS)

test: deps
	@sh fuzz/ensure-runtime.sh || echo "The fuzz smoke run will be skipped."
	@sh tools/ensure-deps.sh peers
	@cmake --preset test -B $(BUILD_TEST) >/dev/null
	@cmake --build $(BUILD_TEST) -j $(JOBS)
	@ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)
	@JOBS=$(JOBS) sh tools/tsan.sh optional
	@JOBS=$(JOBS) sh tools/thread-safety.sh optional
	@JOBS=$(JOBS) sh tools/equivalence.sh

# The tests labelled threads under ThreadSanitizer (build/tsan).
tsan: deps
	@JOBS=$(JOBS) sh tools/tsan.sh

# The product compiled by clang++ with -Wthread-safety -Werror (build/clang).
thread-safety: deps
	@JOBS=$(JOBS) sh tools/thread-safety.sh

demo: release
	@sh examples/demo.sh $(BUILD_RELEASE)/tavlorix

# Both take PREFIX and DESTDIR; uninstall removes what install puts there,
# and the folders install made.
install: release
	@DESTDIR='$(DESTDIR)' sh tools/install.sh install $(BUILD_RELEASE) '$(PREFIX)'

uninstall:
	@DESTDIR='$(DESTDIR)' sh tools/install.sh uninstall $(BUILD_RELEASE) '$(PREFIX)'

# A Debian package in build/release (dpkg -i to install it, dpkg -r tavlorix to remove it).
package: release
	@cd $(BUILD_RELEASE) && cpack

# The libFuzzer targets of fuzz/, each run for FUZZ_SECONDS at once (needs clang++).
FUZZ_SECONDS ?= 60
fuzz: deps
	@sh fuzz/ensure-runtime.sh
	@sh fuzz/run.sh $(FUZZ_SECONDS)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf build
