#!/usr/bin/env bash
# The damaged-band check in the real window: `velm-office --perf-probe type
# --check` types for PROBE_SECONDS (default 5) into the probe's 100-page
# document and into a table's first cell, and `--perf-probe scroll --check`
# scrolls down the 100-page document, on the CPU presenter
# (--cpu-present) and on the GPU path (VELM_FORCE_GPU=1, Mesa's lavapipe
# under Xvfb). Every frame is also painted whole, its pages rasterised
# afresh, and compared pixel for pixel with the frame shown and with what
# the presenter holds: the DAMAGE-CHECK lines give the differing pixels,
# which must be 0. The window is W × H (default 1600 × 1000).
#   bench/damage_check.sh [BUILD_DIR]      (default build/bench)
#   DISPLAY_NUMBER=N  use :N;  PROBE_SECONDS;  W, H
set -uo pipefail

build=${1:-build/bench}
seconds=${PROBE_SECONDS:-5}
width=${W:-1600}
height=${H:-1000}
ours=$build/app/velm-office/velm-office
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=private_xvfb.sh
. "$here/private_xvfb.sh"
[ -x "$ours" ] || { echo "damage_check: $ours is missing; run make bench first" >&2; exit 2; }
XVFB_SCREEN="$((width + 200))x$((height + 200))x24"
export XVFB_SCREEN
start_window_bench damage_check
python3 "$here/perf_probe_doc.py" "$work/table.docx" --table

status=0
for presenter in cpu gpu; do
  for run in "type $doc" "type $work/table.docx" "scroll $doc"; do
    scenario=${run%% *}
    file=${run#* }
    state=$work/state-$presenter-$scenario-$(basename "$file" .docx)
    mkdir -p "$state"
    if [ "$presenter" = cpu ]; then
      out=$(VELM_STATE_DIR=$state "$ours" --perf-probe "$scenario" "$file" --seconds "$seconds" --w "$width" \
        --h "$height" --check --cpu-present 2>&1)
    else
      out=$(VELM_STATE_DIR=$state VELM_FORCE_GPU=1 "$ours" --perf-probe "$scenario" "$file" \
        --seconds "$seconds" --w "$width" --h "$height" --check 2>&1)
    fi
    line=$(echo "$out" | grep '^DAMAGE-CHECK')
    echo "$scenario $(basename "$file" .docx): ${line:-no DAMAGE-CHECK line}"
    echo "$out" | grep '^PERF' | sed 's/^/    /'
    case "$line" in
      *" differing_pixels=0 "*"presented_differing_pixels=0"*) ;;
      *) status=1 ;;
    esac
  done
done
echo "load: $(uptime | sed 's/.*load/load/')"
exit "$status"
