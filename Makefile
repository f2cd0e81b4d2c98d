# The two commands of README.md. Both work on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)

# The peer suite beside this repository: wendril's programs are bench/scripts.
PEERS ?= ../shared/bench-peers

.PHONY: bench-peers setup setup-test build run test test-release test-asan format-check clean \
	test-tsan bench-json bench-front-end bench-instructions bench-modes bench-serve bench-db \
	bench-check bench-pages bench-live bench-eager bench-test tidy

# What building and running need; the tests add the format check's and the
# schema check's tools.
setup:
	bash scripts/setup

setup-test:
	bash scripts/setup --test

build: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build
	./build/release/src/Wendril/wendril examples/hello.wendril

test: format-check test-release test-asan test-tsan

test-release: setup-test build
	ctest --preset release -j $(JOBS)

test-asan: setup-test
	cmake --preset asan -DWENDRIL_BENCH=OFF
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Only the program, and only the cases that spawn threads (ctest label "threads").
test-tsan: setup-test
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The databases beside Python's sqlite3 and psycopg2 (bench/db-peers); the servers' part runs
# when scripts/test-servers has started them and its variables are exported.
bench-db: build
	bash bench/db-peers build/release

# wendril check on a generated 1,000-script project, cold and warm, beside luacheck on a Lua
# project of the same size and shape (bench/check-peers).
bench-check: build
	bash scripts/setup --bench
	python3 bench/check-peers/run.py build/release/src/Wendril/wendril

# ->with() beside the loop that reads one record at a time (bench/db-eager).
bench-eager: build
	bash bench/db-eager build/release

# wendril test on 1,000 trivial tests in one file, and its start-up beside --version (bench/test-runner).
bench-test: build
	python3 bench/test-runner/run.py build/release/src/Wendril/wendril

# JSON reading and writing beside other runtimes and the C++ libraries (bench/json-peers).
bench-json: build
	bash bench/json-peers $(PEERS) build/release

# wendril serve beside Node's http module and nginx on loopback (wrk, 64 connections): a text
# route, a JSON route and a 10 KB static file.
bench-serve: build
	bash scripts/setup --bench
	bash bench/serve-peers build/release

# A page rendering a 1,000-row table beside Jinja2 rendering the same table (bench/pages-peers).
bench-pages: build
	bash scripts/setup --bench
	/usr/bin/python3 bench/pages-peers/run.py build/release/bench/wendril_pages

# Live requests on one block (a click on a counter, a recorded request body) beside the plain
# render of the same page (bench/live, wrk).
bench-live: build
	bash scripts/setup --bench
	bash bench/live/run build/release

# The front end beside other languages' compilers, on a program of about 30 KB and one of about
# 3 MB: the code parser and the expression parser against Lua 5.4, LuaJIT, CPython, PHP and Node.
ROUNDS ?= 5
bench-front-end: build
	bash bench/front-end-peers $(PEERS)/front-end build/release/bench/wendril_front_end $(ROUNDS)

format-check: setup-test
	bash scripts/format-check

# clang-tidy with the checks of .clang-tidy over every source in src/; any finding fails.
tidy:
	bash scripts/setup --tidy
	cmake --preset release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
	cmake --build --preset release -j $(JOBS)
	run-clang-tidy -p build/release -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option \
		'$(CURDIR)/src/' 2>&1 | tee build/tidy.log | grep -E 'warning:|error:' && exit 1 || true

clean:
	rm -rf build

bench-peers: build
	bash scripts/setup --bench
	WENDRIL=$(CURDIR)/build/release/src/Wendril/wendril WENDRIL_SCRIPTS=$(CURDIR)/bench/scripts bash $(PEERS)/run.sh

# The peer workloads in every compile mode beside CPython.
bench-modes: build
	PEERS=$(PEERS) bash bench/modes.sh $(CURDIR)/build/release/src/Wendril/wendril

# Instructions per fib call and per loop iteration (callgrind), in every compile mode.
bench-instructions: build
	bash bench/instructions.sh $(CURDIR)/build/release/src/Wendril/wendril
