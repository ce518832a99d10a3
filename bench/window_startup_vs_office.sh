#!/usr/bin/env bash
# Start-up of the window against an office suite, under one private Xvfb, on
# the same generated document of about 100 pages (bench/perf_probe_doc.py):
#   ours:   `velm-office --cpu-present --file doc.docx` from launch to its first
#           presented frame (the "startup" line it writes to diag.log with
#           VELM_DIAG=1, polled every 5 ms);
#   office: `soffice --norestore doc.docx` from launch to its document window
#           being mapped (the query of `xdotool search --sync --onlyvisible`,
#           asked every 20 ms: --sync itself looks only every half second),
#           after one warm-up run that creates its profile.
# Beside each wall time, the CPU time (user + system) all processes of the
# program's session had used by then, plus what the X server spent meanwhile
# (the office suite's X11 back end has the server do much of its work): on a
# shared machine it says more.
# The two take turns, RUNS times (default 5); medians and the ratios are
# printed with the load average. Then bench-window_frames runs on the same
# display and file: full repaint and scroll step frame times on the CPU
# presenter and on the GPU path.
#   bench/window_startup_vs_office.sh [BUILD_DIR]   (default build/bench)
#   DISPLAY_NUMBER=N to use :N instead of a display Xvfb picks itself;
#   OFFICE names the office suite (default: the `soffice` on the PATH).
set -euo pipefail

build=${1:-build/bench}
runs=${RUNS:-5}
office=${OFFICE:-$(command -v soffice || true)}
office_bin=$build/app/velm-office/velm-office
for tool in "$build/bench/bench-window_frames" "$office_bin"; do
  if [ ! -x "$tool" ]; then
    echo "window_startup_vs_office: $tool is missing; run make bench first" >&2
    exit 2
  fi
done
if [ -z "$office" ]; then
  echo "window_startup_vs_office: no office suite (soffice); run scripts/install-deps.sh --bench" >&2
  exit 2
fi

# shellcheck source=private_xvfb.sh
. "$(dirname "$0")/private_xvfb.sh"
start_window_bench window_startup_vs_office

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Ends a process group we started, and waits for its leader.
end_group() {
  kill -TERM -- "-$1" 2>/dev/null || true
  sleep 0.3
  kill -KILL -- "-$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# "wall_ms cpu_ms" to the first presented frame, or "none none".
ours_once() {
  local state=$work/state-$1
  mkdir -p "$state"
  local start end cpu pid server
  server=$(process_cpu_ms "$xvfb_pid")
  start=$(now_ms)
  VELM_STATE_DIR=$state VELM_DIAG=1 setsid "$office_bin" --cpu-present --file "$doc" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 6000); do
    grep -q '^startup ' "$state/diag.log" 2>/dev/null && break
    sleep 0.005
  done
  end=$(now_ms)
  cpu=$(($(session_cpu_ms "$pid") + $(process_cpu_ms "$xvfb_pid") - server))
  end_group "$pid"
  if grep -q '^startup ' "$state/diag.log" 2>/dev/null; then echo "$((end - start)) $cpu"; else echo "none none"; fi
}

# "wall_ms cpu_ms" to the office suite's document window, or "none none" when
# no window showed within OFFICE_LIMIT seconds (default 90): a suite built
# without a display back end (Debian's -nogui packages) never maps one.
office_once() {
  local start end cpu pid server shown=no
  server=$(process_cpu_ms "$xvfb_pid")
  start=$(now_ms)
  setsid "$office" -env:UserInstallation="file://$work/profile" --norestore "$doc" >/dev/null 2>&1 &
  pid=$!
  local limit=$((start + ${OFFICE_LIMIT:-90} * 1000))
  while [ "$(now_ms)" -lt "$limit" ]; do
    if [ -n "$(xdotool search --onlyvisible --name 'doc\.docx' 2>/dev/null | head -n1)" ]; then
      shown=yes
      break
    fi
    sleep 0.02
  done
  end=$(now_ms)
  cpu=$(($(session_cpu_ms "$pid") + $(process_cpu_ms "$xvfb_pid") - server))
  end_group "$pid"
  if [ "$shown" = yes ]; then echo "$((end - start)) $cpu"; else echo "none none"; fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "none"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { if [ "$1" = none ] || [ "$2" = none ]; then echo none; else awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; fi; }
load() { uptime | sed 's/.*load/load/'; }

echo "== start-up on $DISPLAY, $runs runs each, taking turns (after one warm-up run of each)"
ours_once warm >/dev/null
office_window=yes
read -r warm _ < <(office_once)
if [ "$warm" = none ]; then
  office_window=no
  echo "office suite: no window within ${OFFICE_LIMIT:-90} s (a build without a display back end?" \
    "install libreoffice-writer: scripts/install-deps.sh --bench); measuring ours alone"
fi
ours_wall=() ours_cpu=() office_wall=() office_cpu=()
for run in $(seq "$runs"); do
  read -r w c < <(ours_once "$run")
  ours_wall+=("$w") ours_cpu+=("$c")
  if [ "$office_window" = yes ]; then read -r w c < <(office_once); else w=none c=none; fi
  office_wall+=("$w") office_cpu+=("$c")
  echo "run $run: ours ${ours_wall[-1]} ms (CPU ${ours_cpu[-1]} ms), office ${office_wall[-1]} ms" \
    "(CPU ${office_cpu[-1]} ms)   [$(load)]"
done
ow=$(printf '%s\n' "${ours_wall[@]}" | grep -v none | median)
oc=$(printf '%s\n' "${ours_cpu[@]}" | grep -v none | median)
fw=$(printf '%s\n' "${office_wall[@]}" | grep -v none | median)
fc=$(printf '%s\n' "${office_cpu[@]}" | grep -v none | median)
echo "start-up: ours to first frame median ${ow} ms (CPU ${oc} ms), office suite to first window median ${fw} ms" \
  "(CPU ${fc} ms); ratio wall $(ratio "$ow" "$fw"), CPU $(ratio "$oc" "$fc")   [$(load)] (the machine is shared)"

echo "== frame times in the window ($(load))"
"$build/bench/bench-window_frames" "$doc" "${FRAME_RUNS:-5}" "${FRAMES:-40}"
echo "[$(load)]"
