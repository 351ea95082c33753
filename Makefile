# The two commands of the README: `make run` builds and starts the game, `make test`
# builds and runs every test.  Both install missing Debian packages first (scripts/setup.sh):
# `make run` only what the game needs, `make test` the test tools as well.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DKORVA_WERROR=ON
endif

.PHONY: all setup setup-game setup-web configure-game game build run test install uninstall package package-test clean

all: build

setup-game:
	@scripts/setup.sh game

setup-web:
	@scripts/setup.sh web

setup:
	@scripts/setup.sh test

# The game alone: its programs, the quiz data, icon and manual pages; no test is built.
# A build directory configured by `make test` keeps its tests configured (and unbuilt here).
configure-game: setup-game
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)

game: configure-game
	@cmake --build $(BUILD) --target korva_game -j$(JOBS)

build: setup
	@cmake -S . -B $(BUILD) -DKORVA_TESTS=ON $(CMAKE_FLAGS) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)
	@cmake --build $(BUILD) -j$(JOBS)

run: game
	@scripts/run.sh $(BUILD) $(ARGS)

test: build
	@if command -v emcmake > /dev/null; then cmake --build $(BUILD) -j$(JOBS) --target korva_web; fi
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Installs the game under PREFIX (default /usr/local), which is compiled into the game as
# the place of its quiz; DESTDIR=... stages the files elsewhere.
PREFIX ?= /usr/local
install: setup-game
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)
	@cmake --build $(BUILD) --target korva_game -j$(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# Removes every file the last install wrote (DESTDIR=... as it was given to the install).
uninstall:
	@DESTDIR="$(DESTDIR)" cmake -DKORVA_MANIFEST=$(BUILD)/install_manifest.txt -P cmake/uninstall.cmake

# The Debian package, built for /usr in a build directory of its own: $(BUILD)-deb/*.deb.
# Debian's hardening flags, as dpkg-buildflags gives them to its own packages.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: setup
	@cmake -S . -B $(BUILD)-deb -DCMAKE_INSTALL_PREFIX=/usr -DKORVA_INSTALL_GAMESDIR=games -DKORVA_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
	  -DCMAKE_C_FLAGS="$$($(DEB_FLAGS) CFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  $(CMAKE_FLAGS) > $(BUILD)-deb.configure.log 2>&1 || (cat $(BUILD)-deb.configure.log; exit 1)
	@cmake --build $(BUILD)-deb --target korva_game -j$(JOBS)
	@cd $(BUILD)-deb && cpack -G DEB

# The package installed with dpkg and played by a user made for it, then removed (root
# only, on a machine where that is allowed: CI).  Part of .ci/run.
package-test: package
	@tests/package/package-test.sh $(BUILD)-deb/korva_*.deb

clean:
	rm -rf $(BUILD) $(BUILD).configure.log $(BUILD)-deb $(BUILD)-deb.configure.log \
	  $(BUILD)-web $(BUILD)-web.configure.log

# ---- Reliability: fuzz corpora replayed once, and the tests under the sanitizers ----------
# (docs/reliability.md).  Each builds in a directory of its own.
.PHONY: fuzz-replay sanitize-test

fuzz-replay:
	@scripts/fuzz-replay.sh $(if $(FUZZ_BUILD),$(FUZZ_BUILD))

sanitize-test:
	@scripts/sanitize-test.sh $(if $(SANITIZE_BUILD),$(SANITIZE_BUILD))

# ---- The web page (docs/web.md): the program as WebAssembly, built with Emscripten ----------
# In $(BUILD)-web/web/, from the fonts and the bundled quiz of $(BUILD).
WEB_PORT ?= 8098
.PHONY: web web-serve

web: setup-web
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)
	@command -v emcmake > /dev/null || { echo "make web: emscripten is missing (scripts/setup.sh installs it)"; exit 1; }
	@cmake --build $(BUILD) -j$(JOBS) --target korva_web
	@echo "The page is in $(BUILD)-web/web/ (make web-serve)"

web-serve: web
	@echo "Serving $(BUILD)-web/web/ at http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C ends it)"
	@cd $(BUILD)-web/web && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1
