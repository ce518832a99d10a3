#!/usr/bin/env bash
# Two builds of the program side by side on the 100-page document under one
# private Xvfb, taking turns RUNS times (default 5): start-up to the first
# painted frame (`--perf-probe startup`, with the process's user+sys CPU
# time beside it), start-up to the first mapped window (`xdotool search
# --sync`), and the probe's scroll scenario (its p50 and p95 frame times), on
# the CPU presenter unless PRESENTER says otherwise. Medians per build and
# the load average are printed: on a shared machine the CPU times say more
# than the wall times.
#   bench/perf_probe_startup_pair.sh BEFORE_BINARY AFTER_BINARY
#   DISPLAY_NUMBER=N  use :N;  RUNS (5);  SCROLL_SECONDS (8)
#   PRESENTER=gpu  the GPU presenter (VELM_FORCE_GPU=1, a software device
#   taken too) instead of the CPU presenter
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: $0 BEFORE_BINARY AFTER_BINARY" >&2; exit 2; }
runs=${RUNS:-5}
case ${PRESENTER:-cpu} in
  cpu) presenter_flags=(--cpu-present) ;;
  gpu) presenter_flags=() && export VELM_FORCE_GPU=1 ;;
  *) echo "perf_probe_startup_pair: PRESENTER is cpu or gpu" >&2; exit 2 ;;
esac
scroll_seconds=${SCROLL_SECONDS:-8}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=private_xvfb.sh
. "$here/private_xvfb.sh"
for b in "$1" "$2"; do [ -x "$b" ] || { echo "perf_probe_startup_pair: $b is not a program" >&2; exit 2; }; done
start_window_bench perf_probe_startup_pair

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{v[NR]=$1} END {if (NR==0) print "none"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
load() { uptime | sed 's/.*load average: //'; }

# first frame ms, CPU ms of the whole probe run
probe_startup() {
  local state=$work/state-$RANDOM line
  mkdir -p "$state"
  line=$(VELM_STATE_DIR=$state /usr/bin/time -f "cpu_ms %e %U %S" -o "$work/time" \
    "$1" --perf-probe startup "$doc" "${presenter_flags[@]}" 2>/dev/null | grep '^PERF startup')
  echo "$(echo "$line" | sed -n 's/.* p50=\([0-9.]*\).*/\1/p') $(awk '/^cpu_ms/ {printf "%.0f", ($3 + $4) * 1000}' "$work/time")"
}
# ms from launch to the first mapped window
first_window() {
  local state=$work/state-$RANDOM start pid win t1
  mkdir -p "$state"
  start=$(now_ms)
  VELM_STATE_DIR=$state setsid "$1" "${presenter_flags[@]}" --file "$doc" >/dev/null 2>&1 &
  pid=$!
  win=$(timeout 120 xdotool search --sync --onlyvisible --class velm 2>/dev/null | head -n1)
  t1=$(now_ms)
  kill -TERM -- "-$pid" 2>/dev/null
  sleep 0.5
  kill -KILL -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ -z "$win" ]; then echo none; else echo $((t1 - start)); fi
}
# p50 p95 of the scroll scenario
probe_scroll() {
  local state=$work/state-$RANDOM line
  mkdir -p "$state"
  line=$(VELM_STATE_DIR=$state "$1" --perf-probe scroll "$doc" --seconds "$scroll_seconds" "${presenter_flags[@]}" 2>/dev/null |
    grep '^PERF scroll')
  echo "$(echo "$line" | sed -n 's/.* p50=\([0-9.]*\).*/\1/p') $(echo "$line" | sed -n 's/.* p95=\([0-9.]*\).*/\1/p')"
}

declare -A frame cpu window p50 p95
for name in before after; do frame[$name]= cpu[$name]= window[$name]= p50[$name]= p95[$name]=; done
for i in $(seq "$runs"); do
  for name in before after; do
    if [ "$name" = before ]; then bin=$1; else bin=$2; fi
    read -r f c < <(probe_startup "$bin")
    w=$(first_window "$bin")
    read -r s50 s95 < <(probe_scroll "$bin")
    frame[$name]+="$f " cpu[$name]+="$c " window[$name]+="$w " p50[$name]+="$s50 " p95[$name]+="$s95 "
    echo "run $i $name: first frame $f ms (CPU $c ms), first window $w ms, scroll p50 $s50 p95 $s95 ms [load $(load)]"
  done
done
for name in before after; do
  m() { tr ' ' '\n' <<<"$1" | grep -v -e '^$' -e none | median; }
  echo "$name: first frame median $(m "${frame[$name]}") ms · CPU median $(m "${cpu[$name]}") ms · first window median $(m "${window[$name]}") ms · scroll p50 median $(m "${p50[$name]}") p95 median $(m "${p95[$name]}") ms"
done
echo "load: $(load) (the machine is shared)"
