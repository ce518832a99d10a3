#!/usr/bin/env bash
# The performance probe on the 100-page document, beside the office suite on
# the same document under the same private Xvfb:
#   ours:   `velm-office --perf-probe calib-sleep50`, then `scroll` and `type`
#           on the CPU presenter (--cpu-present) and on the GPU path
#           (VELM_FORCE_GPU=1, lavapipe under Xvfb): their PERF lines;
#   both:   start-up to the first window shown, timed from the launch to the
#           X server's report of the window's mapping (xev on the root
#           window, each line stamped with bash's microsecond clock as it
#           arrives: one clock for both programs, about a millisecond of
#           resolution), and a sequence of PAGE_DOWNS Page Down keys sent
#           with xdotool, timed from the first key until the programs' CPU
#           time stops growing (key-to-repaint cannot be seen from outside).
# The two programs take turns RUNS times (default 3); medians, the ratio and
# the load average are printed. The office suite is OFFICE (default: the
# `soffice` on the PATH); a suite built without a display back end (Debian's
# -nogui packages) never maps a window and is reported as such.
#   bench/perf_probe_vs_office.sh [BUILD_DIR]      (default build/bench)
#   DISPLAY_NUMBER=N  use :N;  PROBE_SECONDS (default 10);  PAGE_DOWNS (40)
set -uo pipefail

build=${1:-build/bench}
runs=${RUNS:-3}
seconds=${PROBE_SECONDS:-10}
page_downs=${PAGE_DOWNS:-40}
office=${OFFICE:-$(command -v soffice || true)}
ours=$build/app/velm-office/velm-office
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=private_xvfb.sh
. "$here/private_xvfb.sh"
[ -x "$ours" ] || { echo "perf_probe_vs_office: $ours is missing; run make bench first" >&2; exit 2; }
start_window_bench perf_probe_vs_office
for tool in xev xprop; do
  command -v "$tool" >/dev/null || { echo "perf_probe_vs_office: $tool is missing (x11-utils)" >&2; exit 2; }
done

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{v[NR]=$1} END {if (NR==0) print "none"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
end_group() {
  kill -TERM -- "-$1" 2>/dev/null
  sleep 0.5
  kill -KILL -- "-$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
# The instant (ms) after which the session's CPU time stopped growing: it
# has grown by at most a clock tick from one sample to the next for 500 ms
# (at most 60 s in all). Growth is counted between samples: a program's
# background tick a second used to add up past the limit on a loaded
# machine, where a sample takes a few hundred milliseconds, and the wait
# never ended.
wait_idle() {
  local last now changed started
  last=$(session_cpu_ms "$1")
  changed=$(now_ms)
  started=$changed
  while [ $(($(now_ms) - changed)) -lt 500 ] && [ $(($(now_ms) - started)) -lt 60000 ]; do
    sleep 0.05
    now=$(session_cpu_ms "$1")
    [ $((now - last)) -gt 10 ] && changed=$(now_ms)
    last=$now
  done
  echo "$changed"
}

start_program() {  # kind -> pid (the session leader)
  local state=$work/state-$RANDOM
  mkdir -p "$state"
  if [ "$1" = ours ]; then
    VELM_STATE_DIR=$state setsid "$ours" --cpu-present --file "$doc" >/dev/null 2>&1 &
  else
    setsid "$office" -env:UserInstallation=file://$work/office-profile --norestore --nologo "$doc" >/dev/null 2>&1 &
  fi
  echo $!
}
window_class() { if [ "$1" = ours ]; then echo velm; else echo libreoffice; fi; }

# Microseconds on bash's clock, read without starting a process.
now_us() { echo "${EPOCHREALTIME/./}"; }
# Writes to $1 the instant (µs) the X server reports the first top-level
# window (not an override-redirect one) mapped on the display. Started
# before the program; its pid goes to $2. It creates $3 once it hears the
# root window's properties change, so the caller knows it listens.
watch_first_map() {
  (
    local line
    xev -root -event substructure -event property 2>/dev/null | while IFS= read -r line; do
      case $line in
        PropertyNotify*) [ -e "$3" ] || : >"$3" ;;
        MapNotify*) IFS= read -r line
          case $line in *"override NO"*) now_us >"$1"; break ;; esac ;;
      esac
    done
  ) &
  echo $! >"$2"
}

# Waits (at most 10 s) until the watcher writing $1 hears a property of the
# root window change: a fixed pause missed a quick window on a loaded machine.
wait_watching() {
  for _ in $(seq 500); do
    [ -e "$1" ] && return 0
    xprop -root -f _VELM_BENCH_WATCH 8s -set _VELM_BENCH_WATCH "$RANDOM" 2>/dev/null
    sleep 0.02
  done
  return 1
}

# One run: start-up to the first window, then the page-down sequence.
run_once() {
  local kind=$1 start pid win t0 t1 mapped=$work/mapped-$RANDOM watcher=$work/watcher-$RANDOM
  local listening=$work/listening-$RANDOM
  watch_first_map "$mapped" "$watcher" "$listening"
  wait_watching "$listening" || { pkill -P "$(cat "$watcher")" 2>/dev/null; echo "none none"; return; }
  start=$(now_us)
  pid=$(start_program "$kind")
  win=$(timeout 120 xdotool search --sync --onlyvisible --class "$(window_class "$kind")" 2>/dev/null | head -n1)
  for _ in $(seq 100); do [ -s "$mapped" ] && break; sleep 0.05; done
  pkill -P "$(cat "$watcher")" 2>/dev/null; kill "$(cat "$watcher")" 2>/dev/null
  if [ -z "$win" ] || [ ! -s "$mapped" ]; then end_group "$pid"; echo "none none"; return; fi
  t1=$((($(cat "$mapped") - start + 500) / 1000))
  wait_idle "$pid" >/dev/null
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null
  t0=$(now_ms)
  for _ in $(seq "$page_downs"); do xdotool key Next; done
  local idle
  idle=$(wait_idle "$pid")
  end_group "$pid"
  echo "$t1 $((idle - t0))"
}

# Every probe that ends with a status other than 0 is named here; the run
# goes on to measure the rest and ends with status 1 when any failed.
failed_probes=()
probe_status() {  # name status
  echo "$1 exit $2 · $(uptime | sed 's/.*load/load/')"
  [ "$2" -eq 0 ] || failed_probes+=("$1 (exit $2)")
}

echo "== perf-probe ($seconds s a scenario, 100-page document, display :$display)"
"$ours" --perf-probe calib-sleep50 --cpu-present
probe_status calib-sleep50 $?
for presenter in cpu gpu; do
  for scenario in scroll type; do
    state=$work/probe-state-$presenter-$scenario
    mkdir -p "$state"
    if [ "$presenter" = cpu ]; then
      VELM_STATE_DIR=$state "$ours" --perf-probe "$scenario" "$doc" --seconds "$seconds" --cpu-present
    else
      VELM_STATE_DIR=$state VELM_FORCE_GPU=1 "$ours" --perf-probe "$scenario" "$doc" --seconds "$seconds"
    fi
    probe_status "$presenter $scenario" $?
  done
done

# Start-up to the first presented frame (process start to the first painted
# frame, the probe's "startup" scenario) with the process's CPU time beside
# it: on a shared machine the CPU time says more than the wall time.
startup_ms=() startup_cpu=()
for _ in $(seq "$runs"); do
  state=$work/probe-state-startup-$RANDOM
  mkdir -p "$state"
  output=$(VELM_STATE_DIR=$state /usr/bin/time -f "cpu_ms %e %U %S" -o "$work/time" \
    "$ours" --perf-probe startup "$doc" --cpu-present 2>/dev/null)
  status=$?
  [ "$status" -eq 0 ] || probe_status startup "$status"
  line=$(echo "$output" | grep '^PERF startup')
  startup_ms+=("$(echo "$line" | sed -n 's/.* p50=\([0-9.]*\).*/\1/p')")
  startup_cpu+=("$(awk '/^cpu_ms/ {printf "%.0f", ($3 + $4) * 1000}' "$work/time")")
done
fs=$(printf '%s\n' "${startup_ms[@]}" | grep -v '^$' | median)
fc=$(printf '%s\n' "${startup_cpu[@]}" | grep -v '^$' | median)
echo "start-up to first frame (--perf-probe startup): ours runs ${startup_ms[*]} ms median $fs · CPU ${startup_cpu[*]} ms median $fc · $(uptime | sed 's/.*load/load/')"

have_office=1
if [ -z "$office" ]; then have_office=0; echo "office suite: none installed"; fi
[ "$have_office" = 1 ] && run_once office >/dev/null  # warm-up: creates the profile
ours_start=() ours_pd=() off_start=() off_pd=()
for _ in $(seq "$runs"); do
  read -r s p < <(run_once ours); ours_start+=("$s"); ours_pd+=("$p")
  if [ "$have_office" = 1 ]; then read -r s p < <(run_once office); off_start+=("$s"); off_pd+=("$p"); fi
done
ms=$(printf '%s\n' "${ours_start[@]}" | grep -v none | median)
mp=$(printf '%s\n' "${ours_pd[@]}" | grep -v none | median)
echo "start-up to first window mapped: ours runs ${ours_start[*]} ms median $ms"
echo "page-down ×$page_downs until idle: ours runs ${ours_pd[*]} ms median $mp"
if [ "$have_office" = 1 ]; then
  os=$(printf '%s\n' "${off_start[@]}" | grep -v none | median)
  op=$(printf '%s\n' "${off_pd[@]}" | grep -v none | median)
  echo "start-up to first window mapped: office runs ${off_start[*]} ms median $os"
  echo "page-down ×$page_downs until idle: office runs ${off_pd[*]} ms median $op"
  if [ "$os" != none ] && [ "$ms" != none ]; then
    echo "start-up to first window mapped (one clock): ours $ms ms / office $os ms = ratio $(awk -v a="$ms" -v b="$os" 'BEGIN {printf "%.3f", a / b}')"
  else
    echo "start-up: office suite never mapped a window (a build without a display back end?)"
  fi
  if [ "$op" != none ] && [ "$mp" != none ]; then
    echo "page-down: ours $mp ms / office $op ms = ratio $(awk -v a="$mp" -v b="$op" 'BEGIN {printf "%.3f", a / b}')"
  fi
fi
echo "load: $(uptime | sed 's/.*load/load/')"
if [ "${#failed_probes[@]}" -gt 0 ]; then
  echo "perf-probe: ${#failed_probes[@]} probe run(s) failed: $(IFS=';'; echo "${failed_probes[*]}")" >&2
  exit 1
fi
