# Two entry points: `make run` builds everything and starts the game, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench bench-frames deb clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./driftlance2 $(ARGS)

test: build
	@bash scripts/run-tests.sh $(BUILD)

bench: build
	$(BUILD)/bin/dl2_bench

# Frame cost of the real game per scene under Xvfb: frames per second, CPU ms per frame, peak RSS.
FRAMES ?= 300
bench-frames: build
	bash bench/frames.sh $(BUILD) $(FRAMES)

# The Debian package of the installed game, build/driftlance2_<version>_<arch>.deb.
deb: build
	cd $(BUILD) && cpack -G DEB

# Each libFuzzer target (clang, with sanitizers) for SECONDS seconds, into build-fuzz/.
SECONDS ?= 60
fuzz:
	bash fuzz/run.sh $(SECONDS)

clean:
	rm -rf $(BUILD)
