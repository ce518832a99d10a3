#!/usr/bin/env bash
# Pages to pixels against an office suite, in one run on the same file: the
# generated document of about 100 pages (bench-page_layout writes its parts,
# page_layout_docx.py packages them) is laid out and rasterised at 96 dpi by
# bench-page_raster, converted to PDF by `soffice --headless`, and typed into
# by `velm-office --bench-type`. Needs the bench build (make bench) and
# scripts/install-deps.sh --bench.
#   bench/page_raster_vs_office.sh [BUILD_DIR]   (default build/bench)
set -euo pipefail

build=${1:-build/bench}
for tool in "$build/bench/bench-page_layout" "$build/bench/bench-page_raster" "$build/app/velm-office/velm-office"; do
  if [ ! -x "$tool" ]; then
    echo "page_raster_vs_office: $tool is missing; run make bench first" >&2
    exit 2
  fi
done
if ! command -v soffice >/dev/null; then
  echo "page_raster_vs_office: soffice is missing; run scripts/install-deps.sh --bench" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VELM_BENCH_DUMP_DIR="$work/parts" "$build/bench/bench-page_layout" \
  --benchmark_filter=BM_FullLayoutGenerated --benchmark_min_time=0.01 >/dev/null
python3 "$(dirname "$0")/page_layout_docx.py" "$work/parts" "$work/generated.docx"

echo "== ours: read, lay out and rasterise every page at 96 dpi, on one thread and on the raster's pool"
VELM_BENCH_DOCX="$work/generated.docx" "$build/bench/bench-page_raster" --benchmark_counters_tabular=true \
  --benchmark_out="$work/ours.json" --benchmark_out_format=json

echo "== office suite: soffice --headless --convert-to pdf (after one warm-up run)"
profile="file://$work/profile"
soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$work/warm" \
  "$work/generated.docx" >/dev/null 2>&1
start=$(date +%s.%N)
soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$work/pdf" \
  "$work/generated.docx" >/dev/null 2>&1
end=$(date +%s.%N)
pdf_pages=$(grep -a -c "/Type */Page[^s]" "$work/pdf/generated.pdf" || true)
office_s=$(python3 -c "print(f'{$end - $start:.2f}')")
echo "soffice: $office_s s for $pdf_pages pages"
python3 - "$work/ours.json" "$office_s" <<'RATIO'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
office = float(sys.argv[2])
for name in ("BM_ReadLayoutRasterAllPages", "BM_ReadLayoutRasterAllPagesThreaded"):
    if name in runs:
        run = runs[name]
        seconds = run["real_time"] / 1000.0
        threads = int(run["threads"])
        label = "one thread" if threads == 1 else f"{threads} threads"
        print(f"ratio, read + layout + raster on {label}: {seconds:.2f} s / {office:.2f} s = {seconds / office:.3f}")
RATIO

echo "== typing: 200 keystrokes in the middle paragraph"
"$build/app/velm-office/velm-office" --png "$work/unused.png" --file "$work/generated.docx" --bench-type 200
