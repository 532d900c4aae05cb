# Two commands for a fresh Debian machine: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench screenshot clean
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

# Starts the launcher under Xvfb on PAGE and writes OUT (a PNG). Optional:
# DIALOG=<sample dialog> PREFS=<shared_preferences.json> LOCALE=ru SIZE=1440x900 VENUE=<venue.json>
# STATE=<sample app state>, e.g. STATE=tools/screenshot-state.json DIALOG=SideNav
screenshot: build
	DIALOG="$(DIALOG)" PREFS="$(PREFS)" LOCALE="$(LOCALE)" SIZE="$(SIZE)" STATE="$(STATE)" VENUE="$(VENUE)" \
	    ./tools/screenshot $(BUILD_DIR) $(PAGE) $(OUT)

clean:
	rm -rf $(BUILD_DIR)
