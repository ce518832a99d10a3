#!/usr/bin/env bash
# Start-up of the window against an office suite, under one private Xvfb, on
# the same generated document of about 100 pages (600 paragraphs of about 80
# words, every fifth justified with a bold run, as the editing benchmarks'):
#   ours:   `velm-office --cpu-present --file doc.docx` from launch to its first
#           presented frame (the "startup" line it writes to diag.log with
#           VELM_DIAG=1, polled every 5 ms);
#   office: `soffice --norestore doc.docx` from launch to its document window
#           being mapped (`xdotool search --sync --onlyvisible`), after one
#           warm-up run that creates its profile.
# The two take turns, RUNS times (default 5); medians and the ratio are
# printed with the load average. Then bench-window_frames runs on the same
# display and file: full repaint and scroll step frame times on the CPU
# presenter and on the GPU path.
#   bench/window_startup_vs_office.sh [BUILD_DIR]   (default build/bench)
#   DISPLAY_NUMBER=N to use :N instead of a display Xvfb picks itself.
set -euo pipefail

build=${1:-build/bench}
runs=${RUNS:-5}
office_bin=$build/app/velm-office/velm-office
for tool in "$build/bench/bench-window_frames" "$office_bin"; do
  if [ ! -x "$tool" ]; then
    echo "window_startup_vs_office: $tool is missing; run make bench first" >&2
    exit 2
  fi
done
for tool in Xvfb xdotool soffice; do
  if ! command -v "$tool" >/dev/null; then
    echo "window_startup_vs_office: $tool is missing; run scripts/install-deps.sh --bench" >&2
    exit 2
  fi
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

doc=$work/generated.docx
python3 - "$doc" <<'DOCX'
import sys, zipfile
words = "The quick brown fox jumps over the lazy dog while the editor keeps every byte it did not touch. "
body = []
for p in range(600):
    text = words * 5
    if p % 5 == 0:
        body.append('<w:p><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>%s</w:t></w:r>'
                    '<w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (text[:200], text[200:]))
    else:
        body.append('<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % text)
document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
            + "".join(body) + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" '
            'w:bottom="1440" w:left="1440"/></w:sectPr></w:body></w:document>')
types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
         'wordprocessingml.document.main+xml"/></Types>')
rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="word/document.xml"/></Relationships>')
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", types)
    z.writestr("_rels/.rels", rels)
    z.writestr("word/document.xml", document)
DOCX

# shellcheck source=private_xvfb.sh
. "$(dirname "$0")/private_xvfb.sh"
start_private_xvfb "$work"
unset WAYLAND_DISPLAY

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Ends a process group we started, and waits for its leader.
end_group() {
  kill -TERM -- "-$1" 2>/dev/null || true
  sleep 0.3
  kill -KILL -- "-$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

ours_once() {
  local state=$work/state-$1
  mkdir -p "$state"
  local start
  start=$(now_ms)
  VELM_STATE_DIR=$state VELM_DIAG=1 setsid "$office_bin" --cpu-present --file "$doc" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 6000); do
    grep -q '^startup ' "$state/diag.log" 2>/dev/null && break
    sleep 0.005
  done
  local end
  end=$(now_ms)
  end_group "$pid"
  grep -q '^startup ' "$state/diag.log" || { echo "ours: no first frame within 30 s" >&2; return 1; }
  echo $((end - start))
}

# Milliseconds to the office suite's document window, or "none" when no
# window showed within OFFICE_LIMIT seconds (default 90): a suite built
# without a display back end (Debian's -nogui packages) never maps one.
office_once() {
  local start
  start=$(now_ms)
  setsid soffice -env:UserInstallation="file://$work/profile" --norestore "$doc" >/dev/null 2>&1 &
  local pid=$!
  local shown=yes
  timeout "${OFFICE_LIMIT:-90}" xdotool search --sync --onlyvisible --name 'generated' >/dev/null || shown=no
  local end
  end=$(now_ms)
  end_group "$pid"
  if [ "$shown" = yes ]; then echo $((end - start)); else echo none; fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== start-up on $DISPLAY, $runs runs each, taking turns (after one warm-up run of each)"
ours_once warm >/dev/null
office_window=yes
if [ "$(office_once)" = none ]; then
  office_window=no
  echo "office suite: no window within ${OFFICE_LIMIT:-90} s (a build without a display back end?" \
    "install libreoffice-writer: scripts/install-deps.sh --bench); measuring ours alone"
fi
ours_all=()
office_all=()
for run in $(seq "$runs"); do
  ours_all+=("$(ours_once "$run")")
  if [ "$office_window" = yes ]; then office_all+=("$(office_once)"); else office_all+=(none); fi
  echo "run $run: ours ${ours_all[-1]} ms, office ${office_all[-1]} ms   [$(uptime | sed 's/.*load/load/')]"
done
ours_median=$(printf '%s\n' "${ours_all[@]}" | median)
if [ "$office_window" = yes ]; then
  office_median=$(printf '%s\n' "${office_all[@]}" | grep -v none | median)
  echo "start-up to first frame: ours ${ours_median} ms, office suite to first window ${office_median} ms," \
    "ratio $(python3 -c "print(f'{$ours_median / $office_median:.3f}')")   [$(uptime | sed 's/.*load/load/')]"
else
  echo "start-up to first frame: ours ${ours_median} ms, office suite: no window   [$(uptime | sed 's/.*load/load/')]"
fi

echo "== frame times in the window ($(uptime | sed 's/.*load/load/'))"
"$build/bench/bench-window_frames" "$doc" "${FRAME_RUNS:-5}" "${FRAMES:-40}"
echo "[$(uptime | sed 's/.*load/load/')]"
