#!/usr/bin/env bash
# Peak memory of long documents beside an office suite: the generated
# document (bench-page_layout writes its parts at VELM_BENCH_CHAPTERS
# chapters, one page each; page_layout_docx.py packages them) at 10, 100 and
# 1000 pages, each measured by the peak resident set (`/usr/bin/time -v`) of
#   read + layout: bench-page_raster's BM_ReadLayoutFirst, in a fresh process;
#   PNG of page 1:  velm-office --png OUT --file DOCX (144 dpi);
#   office suite:   soffice --headless --convert-to pdf (after a warm-up run).
# The three take turns, RUNS times (default 5), and the medians are printed
# with the load average before and after.
#   bench/long_doc_memory.sh [BUILD_DIR]   (default build/bench)
#   PAGES="10 100 1000"  the lengths;  RUNS (5);  NO_OFFICE=1  ours alone
set -euo pipefail

build=${1:-build/bench}
runs=${RUNS:-5}
pages=${PAGES:-10 100 1000}
for tool in "$build/bench/bench-page_layout" "$build/bench/bench-page_raster" "$build/app/velm-office/velm-office"; do
  if [ ! -x "$tool" ]; then
    echo "long_doc_memory: $tool is missing; build it first" >&2
    exit 2
  fi
done
office=1
[ "${NO_OFFICE:-0}" = 1 ] && office=0
if [ "$office" = 1 ] && ! command -v soffice >/dev/null; then
  echo "long_doc_memory: soffice is missing; run scripts/install-deps.sh --bench (or NO_OFFICE=1)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Peak resident set in MiB of the command.
peak_mib() {
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  awk '{printf "%.1f\n", $1 / 1024}' "$work/time"
}
median() { sort -n | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

echo "load before: $(uptime | sed 's/.*load average: //')"
for n in $pages; do
  VELM_BENCH_CHAPTERS=$n VELM_BENCH_DUMP_DIR="$work/parts$n" "$build/bench/bench-page_layout" \
    --benchmark_filter=BM_FullLayoutGenerated --benchmark_min_time=0.01 >/dev/null 2>&1
  docx=$work/generated$n.docx
  python3 "$(dirname "$0")/page_layout_docx.py" "$work/parts$n" "$docx"
  profile="file://$work/profile"
  if [ "$office" = 1 ]; then
    soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$work/warm" "$docx" \
      >/dev/null 2>&1 || true
  fi
  : >"$work/layout$n" && : >"$work/png$n" && : >"$work/office$n"
  for run in $(seq "$runs"); do
    VELM_BENCH_DOCX=$docx peak_mib "$build/bench/bench-page_raster" \
      --benchmark_filter='^BM_ReadLayoutFirst/' >>"$work/layout$n"
    peak_mib "$build/app/velm-office/velm-office" --png "$work/page$n.png" --file "$docx" >>"$work/png$n"
    if [ "$office" = 1 ]; then
      peak_mib soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$work/pdf" \
        "$docx" >>"$work/office$n"
    fi
  done
  line="$n pages: peak MiB, median of $runs: read + layout $(median <"$work/layout$n"), PNG of page 1 $(median <"$work/png$n")"
  [ "$office" = 1 ] && line+=", office suite's PDF conversion $(median <"$work/office$n")"
  echo "$line"
done
echo "load after: $(uptime | sed 's/.*load average: //')"
