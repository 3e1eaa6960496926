# The two commands: `make run` and `make test`.
MAKEFLAGS += --no-print-directory
BUILD ?= build
RELEASE_BUILD ?= build-release
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all run test deps build-deps configure install clean pictures

all: build-deps configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: no test or benchmark is built, and none of their
# packages is needed; the libraries the program links are installed first.
# ARGS go to the program; its own exit status is its answer, not a failed
# build, so make does not report it as an error.
ARGS ?=
run: build-deps configure
	cmake --build $(BUILD) -j $(JOBS) --target tarnvel
	@./$(BUILD)/tarnvel $(ARGS); status=$$?; \
	if [ $$status -ne 0 ]; then echo "tarnvel ended with status $$status" >&2; fi

# The tests are asked for, not merely allowed, so a missing package stops the
# configuration instead of leaving tests out; a build with no test fails too.
test: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTARNVEL_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

deps:
	@scripts/packages test

build-deps:
	@scripts/packages build

# AUTO again, so a build folder that make test once configured still builds
# the program after the test packages have gone.
configure:
	@cmake -S . -B $(BUILD) -DTARNVEL_TESTS=AUTO $(CMAKE_FLAGS) >/dev/null

# A release build of its own, stripped on the way in, whatever $(BUILD) holds.
install: build-deps
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DTARNVEL_TESTS=OFF \
	       -DTARNVEL_BENCH=OFF >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target tarnvel
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --prefix $(PREFIX) --strip

# The README's pictures of its example fade, the PC's 16 colours to white,
# made by the program itself and kept beside the README.
pictures: build-deps configure
	cmake --build $(BUILD) -j $(JOBS) --target tarnvel
	printf '%s\n' 000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa \
	       555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff > $(BUILD)/pc-colours.hex
	./$(BUILD)/tarnvel --from $(BUILD)/pc-colours.hex --white --steps 16 --wait 120 \
	                   --out - > $(BUILD)/example-fade.txt
	./$(BUILD)/tarnvel --export $(BUILD)/example-fade.txt --out - --as gif > example-fade.gif
	./$(BUILD)/tarnvel --export $(BUILD)/example-fade.txt --out - --as png > example-fade.png

clean:
	rm -rf $(BUILD) $(RELEASE_BUILD)
