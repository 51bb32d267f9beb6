# Tandrel: the commands users and CI run. See README.md.

PACKAGES := cmake ninja-build g++ pkg-config \
	libgtest-dev libgmock-dev libbenchmark-dev \
	libsqlite3-dev libtomlplusplus-dev libcli11-dev \
	qt6-base-dev fonts-dejavu-core xvfb xauth sigrok-cli \
	linux-image-amd64 qemu-system-x86 busybox-static i2c-tools cpio strace \
	dpkg-dev lintian desktop-file-utils man-db bash-completion file \
	clang libclang-rt-14-dev clang-format lld

# The ARMv7 (armhf) cross build and what its tests run on: the armhf libraries of a multiarch
# system and user-mode emulation.
ARMHF_PACKAGES := g++-arm-linux-gnueabihf qemu-user qemu-system-arm \
	libgtest-dev:armhf libgmock-dev:armhf libbenchmark-dev:armhf libsqlite3-dev:armhf \
	libtomlplusplus-dev:armhf qt6-base-dev:armhf

ARGS ?= /s /a 0x50 /r 0x00
FUZZ_SECONDS ?= 60
# More libFuzzer options for every target (CI fixes -seed, so that its short run is repeatable).
FUZZ_OPTIONS ?=
JOBS ?= $(shell nproc)
BIN := build/default/bin

.PHONY: format setup setup-armhf build-armhf test-armhf test-imx-board package package-host package-armhf test-package configure build run gui test test-asan test-tsan test-host fuzz bench screenshot readme-screenshot clean

setup:
	@missing=$$(for p in $(PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then \
		export DEBIAN_FRONTEND=noninteractive; \
		apt-get update && apt-get install -y $$missing; \
	else \
		echo "Missing packages; install them with:"; \
		echo "  sudo apt-get install -y $$missing"; \
		exit 1; \
	fi

# As setup, for the armhf build: adds the architecture to dpkg first.
setup-armhf: setup
	@dpkg --print-foreign-architectures | grep -qx armhf || { \
		if [ "$$(id -u)" = 0 ]; then dpkg --add-architecture armhf && apt-get update; \
		else echo "Add the armhf architecture: sudo dpkg --add-architecture armhf && sudo apt-get update"; exit 1; fi; }
	@missing=$$(for p in $(ARMHF_PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then \
		export DEBIAN_FRONTEND=noninteractive; \
		apt-get update && apt-get install -y --no-install-recommends $$missing; \
	else \
		echo "Missing packages; install them with:"; \
		echo "  sudo apt-get install -y $$missing"; \
		exit 1; \
	fi

build-armhf: setup-armhf
	@[ -f build/armhf/build.ninja ] || cmake --preset armhf
	cmake --build --preset armhf -j $(JOBS)

# The whole suite on the ARM build, each program under qemu-arm.
test-armhf: build-armhf
	tools/armhf/register-binfmt.sh
	ctest --test-dir build/armhf -j $(JOBS) --output-on-failure --timeout 600

# The armhf tandrel on an emulated i.MX7 board's own I2C controller, beside i2c-tools: the
# programs as the armhf package installs them.
test-imx-board: package-armhf
	rm -rf build/armhf/unpacked && dpkg-deb -x build/armhf/packages/tandrel_*_armhf.deb build/armhf/unpacked
	tools/host-vm/run-imx-board-test.sh build/armhf/unpacked/usr/bin

# Debian packages (build/default/packages, build/armhf/packages): tandrel with the programs,
# tandrel-dialog with the Qt dialog plugin.
package: package-host package-armhf

package-host: build
	rm -rf build/default/packages && cd build/default && cpack -G DEB

package-armhf: build-armhf
	rm -rf build/armhf/packages && cd build/armhf && cpack -G DEB

# The packages checked by lintian, installed into an empty root and run from there.
test-package: package
	tools/package/check-packages.sh build/default/packages build/armhf/packages

build/default/build.ninja:
	cmake --preset default

configure: build/default/build.ninja

build: configure
	cmake --build --preset default -j $(JOBS)

# tandrel ends with exit code 1 after a run, as on its platform.
run: build
	@$(BIN)/tandrel $(ARGS) || [ $$? -eq 1 ]

gui: build
	@$(BIN)/tandrel || [ $$? -eq 1 ]

test: setup build
	ctest --test-dir build/default -j $(JOBS) --output-on-failure --timeout 300

# tandrel on real kernel adapters, beside i2c-tools, in a throw-away virtual machine.
test-host: setup build
	tools/host-vm/run-host-test.sh $(BIN)

test-asan: setup
	@[ -f build/asan/build.ninja ] || cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build/asan -j $(JOBS) --output-on-failure --timeout 600

test-tsan: setup
	@[ -f build/tsan/build.ninja ] || cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	TSAN_OPTIONS=suppressions=$(CURDIR)/cmake/tsan_suppressions.txt \
		ctest --test-dir build/tsan -j $(JOBS) --output-on-failure --timeout 600

# Every libFuzzer target for FUZZ_SECONDS from its seed corpus (the seeds in the tree stay as
# they are; what the run finds goes to build/fuzz/corpus). Fails on any finding, which is left
# in build/fuzz/findings.
fuzz: setup
	@[ -f build/fuzz/build.ninja ] || cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	@mkdir -p build/fuzz/findings; failed=""; \
	for seeds in $(filter-out build/%,$(wildcard */fuzz/corpus/*/)); do \
		name=$$(basename $$seeds); work=build/fuzz/corpus/$$name; mkdir -p $$work; \
		echo "== fuzz-$$name for $(FUZZ_SECONDS) s"; \
		build/fuzz/bin/fuzz-$$name -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 \
			-print_final_stats=1 -artifact_prefix=build/fuzz/findings/$$name- $(FUZZ_OPTIONS) $$work $$seeds \
			> build/fuzz/$$name.log 2>&1 || failed="$$failed fuzz-$$name"; \
		grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" build/fuzz/$$name.log | tail -1; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzzing found faults in:$$failed (see build/fuzz/*.log)"; exit 1; fi

# The dialog on a fresh imx7 module under Xvfb, saved as build/screenshot.png.
screenshot: build
	@rm -f build/screenshot.png; state=$$(mktemp -d); \
	xvfb-run -a -s "-screen 0 1024x768x24" env TANDREL_BOARD=imx7 TANDREL_STATE_DIR=$$state \
		TANDREL_UI_SCREENSHOT=$(CURDIR)/build/screenshot.png $(BIN)/tandrel; \
	rm -rf $$state; test -s build/screenshot.png && echo "saved build/screenshot.png"

# The screenshot the README shows (docs/dialog.png), made as above.
readme-screenshot: screenshot
	cp build/screenshot.png docs/dialog.png

bench: build
	@for b in $(BIN)/bench-*; do [ -x "$$b" ] || continue; echo "== $$b"; "$$b" --benchmark_min_time=0.2; done
	@echo "== whole processes"; bench/tandrel_cli.sh
	@echo "== the bus handed over between processes"; bench/tandrel_scans.sh
	@echo "== the dialog's first frame"; bench/tandrel_dialog.sh

# Lays every C++ file out as .clang-format says (the ctest `format` checks it).
format:
	tools/check-format.sh --fix

clean:
	rm -rf build
