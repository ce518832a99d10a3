#!/usr/bin/env bash
# Reading and laying out the generated document of about 100 pages in a
# fresh process, as opening it does: `bench-page_raster
# --benchmark_filter=BM_ReadLayoutFirst` (one read + layout, the first of its
# process) run RUNS times (default 7), each in a new process. The state
# folder (VELM_STATE_DIR) is a fresh one whose font index the first run
# writes: that first run is the first start after installing, the rest the
# ordinary start. With two build folders the builds take turns on the same
# file; BUILD_DIR:small runs that build with the allocator left as it comes
# (no huge pages for the heap), so one build can be compared with itself.
# Prints each run, then per build the medians of wall and process CPU
# milliseconds and of the pages first touched (minor faults), and the load
# average.
#   bench/read_layout_cold.sh [BUILD_DIR[:small] [OTHER_BUILD_DIR[:small]]]   (default build/bench)
#   VELM_BENCH_DOCX=file.docx  another document;  RUNS (7)
set -euo pipefail

runs=${RUNS:-7}
builds=("${1:-build/bench}")
[ $# -ge 2 ] && builds+=("$2")
for entry in "${builds[@]}"; do
  build=${entry%:small}
  if [ ! -x "$build/bench/bench-page_raster" ]; then
    echo "read_layout_cold: $build/bench/bench-page_raster is missing; build it first" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
docx=${VELM_BENCH_DOCX:-}
if [ -z "$docx" ]; then
  first=${builds[0]%:small}
  if [ ! -x "$first/bench/bench-page_layout" ]; then
    echo "read_layout_cold: $first/bench/bench-page_layout is missing; build it first" >&2
    exit 2
  fi
  VELM_BENCH_DUMP_DIR="$work/parts" "$first/bench/bench-page_layout" \
    --benchmark_filter=BM_FullLayoutGenerated --benchmark_min_time=0.01 >/dev/null 2>&1
  python3 "$(dirname "$0")/page_layout_docx.py" "$work/parts" "$work/generated.docx"
  docx=$work/generated.docx
fi

# One run: "wall_ms cpu_ms pages minor_faults" of the benchmark's single
# iteration.
one_run() {
  local small=0
  [ "${1%:small}" != "$1" ] && small=1
  VELM_BENCH_SMALL_PAGES=$small VELM_STATE_DIR=$2 VELM_BENCH_DOCX=$docx "${1%:small}/bench/bench-page_raster" \
    --benchmark_filter='^BM_ReadLayoutFirst/' --benchmark_format=json 2>/dev/null |
    python3 -c '
import json, sys
run = json.load(sys.stdin)["benchmarks"][0]
print("%.1f %.1f %.0f %.0f" % (run["real_time"], run["cpu_time"], run.get("pages", 0), run.get("minor_faults", -1)))'
}

median() { sort -n | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

for i in "${!builds[@]}"; do mkdir -p "$work/state$i"; done
echo "load before: $(uptime | sed 's/.*load average: //')"
for run in $(seq 0 "$runs"); do
  for i in "${!builds[@]}"; do
    result=$(one_run "${builds[$i]}" "$work/state$i")
    if [ "$run" -eq 0 ]; then
      echo "${builds[$i]}: first start (no font index): wall ms, CPU ms, pages, faults: $result"
    else
      echo "$result" >>"$work/runs$i"
      echo "${builds[$i]}: run $run: $result"
    fi
  done
done
for i in "${!builds[@]}"; do
  wall=$(cut -d' ' -f1 "$work/runs$i" | median)
  cpu=$(cut -d' ' -f2 "$work/runs$i" | median)
  faults=$(cut -d' ' -f4 "$work/runs$i" | median)
  echo "${builds[$i]}: read + layout in a fresh process, median of $runs: wall $wall ms, CPU $cpu ms, minor faults $faults"
done
echo "load after: $(uptime | sed 's/.*load average: //')"
