#!/usr/bin/env bash
# Opening a workbook of 1,000,000 cells (bench/sheet_peers_workbooks.py's
# load.xlsx: 200,000 rows of 3 numbers and 2 texts) in a window, against
# Gnumeric, under one private Xvfb:
#   ours:  `velm-office --cpu-present --file load.xlsx` from launch to its
#          first painted frame of the workbook (the window takes the
#          workbook's name in its title right after that frame is painted);
#   peer:  `gnumeric load.xlsx` from launch to its window, titled after the
#          file, being shown.
# Both are polled the same way (`xdotool search --onlyvisible --name`, every
# 5 ms). The two take turns, RUNS times (default 5); the medians and the
# ratio are printed on one line with the load average. Then bench-sheet_scroll
# prints the scroll frames' p50 and p95 on the same file.
#   bench/sheet_window_vs_gnumeric.sh [BUILD_DIR]   (default build/bench)
#   DISPLAY_NUMBER=N to use :N instead of a display Xvfb picks itself.
#   BEFORE=path/to/velm-office also times that (an earlier build) in the same
#   turns, so a change is measured against what it changed under one load.
set -euo pipefail

build=${1:-build/bench}
runs=${RUNS:-5}
ours_bin=$build/app/velm-office/velm-office
scroll_bin=$build/bench/bench-sheet_scroll
for tool in "$ours_bin" "$scroll_bin"; do
  if [ ! -x "$tool" ]; then
    echo "sheet_window_vs_gnumeric: $tool is missing; run make bench first" >&2
    exit 2
  fi
done
for tool in Xvfb xdotool gnumeric python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "sheet_window_vs_gnumeric: $tool is missing; run scripts/install-deps.sh --bench" >&2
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

books=${TMPDIR:-/tmp}/velm-sheet-peers
if [ ! -f "$books/load.xlsx" ]; then
  python3 "$(dirname "$0")/sheet_peers_workbooks.py" "$books"
fi
book=$work/load.xlsx
cp "$books/load.xlsx" "$book"

# shellcheck source=private_xvfb.sh
. "$(dirname "$0")/private_xvfb.sh"
start_private_xvfb "$work"
# Both start from a home of their own, without a desktop session bus.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state
export XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache GSETTINGS_BACKEND=memory
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME"

now_ms() { date +%s%3N; }

# Launches the command line, waits (at most 120 s) for a shown window whose
# title holds the file name, prints the milliseconds, ends the program.
time_to_window() {
  local start pid elapsed=
  start=$(now_ms)
  "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 24000); do
    if xdotool search --onlyvisible --name 'load\.xlsx' >/dev/null 2>&1; then
      elapsed=$(($(now_ms) - start))
      break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.005
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # No window of the last run may stay for the next one to find.
  for _ in $(seq 200); do
    xdotool search --name 'load\.xlsx' >/dev/null 2>&1 || break
    sleep 0.05
  done
  echo "${elapsed:-NaN}"
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# One warm-up each: file cache, font cache, Gnumeric's first settings.
time_to_window "$ours_bin" --cpu-present --file "$book" >/dev/null
time_to_window gnumeric --no-splash "$book" >/dev/null

before_bin=${BEFORE:-}
if [ -n "$before_bin" ]; then time_to_window "$before_bin" --cpu-present --file "$book" >/dev/null; fi

ours=()
peer=()
before=()
for _ in $(seq "$runs"); do
  if [ -n "$before_bin" ]; then before+=("$(time_to_window "$before_bin" --cpu-present --file "$book")"); fi
  ours+=("$(time_to_window "$ours_bin" --cpu-present --file "$book")")
  peer+=("$(time_to_window gnumeric --no-splash "$book")")
done
ours_median=$(median "${ours[@]}")
peer_median=$(median "${peer[@]}")
ratio=$(awk -v a="$ours_median" -v b="$peer_median" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
echo "runs (ms): ours ${ours[*]} | gnumeric ${peer[*]}"
echo "open 1M cells to first frame (median of $runs, ms): ours $ours_median, peer (Gnumeric to its window) $peer_median, ratio $ratio   [$(uptime | sed 's/^ *//')]"
if [ -n "$before_bin" ]; then
  before_median=$(median "${before[@]}")
  before_ratio=$(awk -v a="$before_median" -v b="$peer_median" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
  echo "before ($before_bin): runs ${before[*]}, median $before_median, ratio $before_ratio"
fi
"$scroll_bin"
