# The two commands a fresh machine needs: `make run` and `make test`.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
HEADLESS = SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24"
FUZZ_SECONDS ?= 60

.PHONY: all deps build run test bench build-times test-asan fuzz clean web web-deps run-web bench-web

all: build

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	tools/run-local.sh $(BUILD)

# The browser tests (web.*) drive the page of `make web` in headless Chromium.
test: build web
	$(HEADLESS) ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300

bench: build
	tools/run-bench.sh $(BUILD)

build-times: build
	tools/build-times.sh $(if $(CLEAN),--clean) $(BUILD) $(JOBS)

test-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLORY_SANITIZE=ON -DQUILLORY_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(HEADLESS) \
	  ctest --test-dir build-asan -j $(JOBS) --output-on-failure --timeout 600

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLORY_FUZZ=ON -DQUILLORY_SANITIZE=ON \
	  -DQUILLORY_TESTS=OFF -DQUILLORY_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)
	tools/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

# The web build: the page in build-web/ (tools/web/build-web.sh; its wasm libraries are cached outside).
WEB_BUILD ?= build-web
web-deps:
	@tools/install-deps.sh --web

web: web-deps
	JOBS=$(JOBS) tools/web/build-web.sh $(WEB_BUILD)

# The page's sizes (target: a first load of at most 4 MB gzipped), first frame and frame at the spawn.
bench-web: web
	node bench/web_page.mjs $(WEB_BUILD)/src

# The page on a loopback port and the stand-in beside it, as `make run` has it for the desktop.
run-web: build web
	tools/web/run-web.sh $(WEB_BUILD) $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-fuzz $(WEB_BUILD)
