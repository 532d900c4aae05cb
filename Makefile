# Two commands for a fresh Debian machine: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench screenshot clean asan-test
PAGE ?= StartingPage
OUT ?= screenshot.png

deps:
	./tools/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/launcher

# The MinGW check of the Windows sides is a build step; CTest reports it.
test: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target windows_syntax
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	./tools/bench $(BUILD_DIR)

# The tests under AddressSanitizer in a build folder of their own (sanitized at
# -O1); TESTS narrows them, e.g. `make asan-test TESTS=device_agent`, and
# SANITIZE=address,undefined adds UBSan. Leaks are not reported (Qt's own would
# drown the rest).
ASAN_DIR ?= build-asan
SANITIZE ?= address
TESTS ?= .
asan-test: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=$(SANITIZE)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS) -R '$(TESTS)'

# Starts the launcher under Xvfb on PAGE and writes OUT (a PNG). Optional:
# DIALOG=<sample dialog> PREFS=<shared_preferences.json> LOCALE=ru SIZE=1440x900 VENUE=<venue.json>
# STATE=<sample app state>, e.g. STATE=tools/screenshot-state.json DIALOG=SideNav
screenshot: build
	DIALOG="$(DIALOG)" PREFS="$(PREFS)" LOCALE="$(LOCALE)" SIZE="$(SIZE)" STATE="$(STATE)" VENUE="$(VENUE)" \
	    ./tools/screenshot $(BUILD_DIR) $(PAGE) $(OUT)

clean:
	rm -rf $(BUILD_DIR)
