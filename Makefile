# The two set-up commands of the README, plus benchmarks and fuzzing.
#   make run    install what building and running miss, build Release, open the
#               sample document in the program's window when a display is there
#               (DISPLAY or WAYLAND_DISPLAY), else render its page 1 to a PNG
#               (or run velm-office with ARGS=...)
#   make test   install what building and the tests miss, build with ASan+UBSan,
#               run every test
#   make bench  build and run the benchmarks
#   make fuzz   run each fuzz target for FUZZ_SECONDS

JOBS ?= $(shell nproc)
SAMPLE_DOCX := app/viewer/lib/tests/data/sample.docx
PNG_ARGS = --png $(BUILD)/sample-page-1.png --file $(SAMPLE_DOCX)
WINDOW_ARGS = --file $(SAMPLE_DOCX)
FUZZ_SECONDS ?= 60
# Real files the fuzz targets start from, read in place.
CORPUS ?= ../shared/corpus
CMAKE_GEN := -G Ninja

# Let ccache share results between clones in other folders (CI builds a
# fresh clone elsewhere on the same machine).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
BUILD := build

.PHONY: run test bench fuzz deps test-deps clean

deps:
	@bash scripts/install-deps.sh

test-deps:
	@bash scripts/install-deps.sh --test

run: deps
	cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/release --target velm-office -j $(JOBS)
	@# The program's own answer (where the page went, or an error) is the last
	@# line; make adds no error line of its own for it.
	@if [ -n "$(ARGS)" ]; then \
	  ./$(BUILD)/release/app/velm-office/velm-office $(ARGS) || echo "velm-office: exit status $$?"; \
	elif [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./$(BUILD)/release/app/velm-office/velm-office $(WINDOW_ARGS) || echo "velm-office: exit status $$?"; \
	else \
	  echo "make run: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering page 1 to a PNG"; \
	  ./$(BUILD)/release/app/velm-office/velm-office $(PNG_ARGS) || echo "velm-office: exit status $$?"; \
	fi

# The sanitizer build fills about 4 GB; on a shared disk with less free, say
# so first, since the linker's own failure then reads as a crash. -Og: the
# sanitizers' checks stay whole, and the build takes about a third less time
# than at -O1.
test: test-deps
	@start=$$(date +%s); \
	free_mb=$$(df -Pm . | awk 'NR == 2 { print $$4 }'); \
	if [ -n "$$free_mb" ] && [ "$$free_mb" -lt 5000 ]; then \
	  echo "make test: only $$free_mb MB free here; the sanitizer build needs about 4000 MB"; fi; \
	cmake -S . -B $(BUILD)/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" -DCMAKE_C_FLAGS_DEBUG="-Og -g1" \
	  -DVELM_TESTS=ON -DVELM_SANITIZE=ON -DVELM_WERROR=ON >/dev/null && \
	cmake --build $(BUILD)/test -j $(JOBS) && \
	built=$$(date +%s) && echo "build time: $$((built - start)) s" && \
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS) --timeout 600; status=$$?; \
	if [ -n "$$built" ]; then echo "test time: $$(( $$(date +%s) - built )) s"; \
	else echo "build failed after $$(( $$(date +%s) - start )) s"; fi; exit $$status

bench:
	@bash scripts/install-deps.sh --bench
	cmake -S . -B $(BUILD)/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVELM_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	@# Every benchmark runs; one that fails (the performance probe's verdicts
	@# included) is named at the end and fails the run. The presenters'
	@# benchmark needs a window: without a display it gets a private X server.
	@failed=""; for b in $(BUILD)/bench/bench/bench-*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; \
	  case $$b in \
	    *present_frames) if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then "$$b"; \
	      else xvfb-run -a -s "-screen 0 1280x1024x24" "$$b"; fi ;; \
	    *) "$$b" ;; \
	  esac || { status=$$?; echo "make bench: $$b exit status $$status"; failed="$$failed $$(basename $$b)"; }; \
	done; \
	if [ -n "$$failed" ]; then echo "make bench: failed:$$failed"; exit 1; fi

fuzz:
	@bash scripts/install-deps.sh --fuzz
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(BUILD)/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELM_FUZZ=ON
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	@python3 fuzz/seeds/make_seeds.py $(BUILD)/fuzz/seeds
	@for f in $(BUILD)/fuzz/fuzz/fuzz-*; do \
	  [ -x "$$f" ] || continue; name=$$(basename $$f); echo "== $$f"; mkdir -p $(BUILD)/fuzz/corpus/$$name; \
	  seeds=""; [ -d $(BUILD)/fuzz/seeds/$$name ] && seeds=$(BUILD)/fuzz/seeds/$$name; \
	  case $$name in \
	    fuzz-sheet_load) seeds="$$seeds $(CORPUS)/xlsx $(CORPUS)/hostile" ;; \
	    fuzz-drawing_read|fuzz-opc_open) seeds="$$seeds $(CORPUS)/docx" ;; \
	    fuzz-icon_svg) seeds="$$seeds libs/dozu-du/icons" ;; \
	  esac; \
	  for d in $$seeds; do [ -d "$$d" ] || echo "fuzz: seed folder $$d is missing"; done; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $(BUILD)/fuzz/corpus/$$name \
	    $$(for d in $$seeds; do [ -d "$$d" ] && echo "$$d"; done) || exit 1; \
	done

clean:
	rm -rf $(BUILD)
