# Sourced by the window benchmarks: starts a private X server on
# DISPLAY_NUMBER when it is set, else on the first free display the server
# finds itself, and exports DISPLAY. Sets xvfb_pid for the caller's cleanup.
# XVFB_SCREEN sets the screen (default 1280x1024x24).
# $1: a scratch folder the caller removes.
start_private_xvfb() {
  if [ -n "${DISPLAY_NUMBER:-}" ]; then
    Xvfb ":$DISPLAY_NUMBER" -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    display=$DISPLAY_NUMBER
    sleep 1
  else
    exec 3>"$1/displayfd"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do [ -s "$1/displayfd" ] && break; sleep 0.05; done
    display=$(head -n1 "$1/displayfd")
  fi
  export DISPLAY=":$display"
}

# The window benchmarks' common start: checks Xvfb, xdotool and python3 ($1
# names the script in the message), makes the scratch folder `work` (removed
# on exit, with the X server), writes the generated 100-page document to
# `doc` and starts the private X server.
start_window_bench() {
  local tool
  for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "$1: $tool is missing (scripts/install-deps.sh --bench)" >&2; exit 2; }
  done
  work=$(mktemp -d)
  xvfb_pid=
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
  doc=$work/doc.docx
  python3 "$(dirname "${BASH_SOURCE[0]}")/perf_probe_doc.py" "$doc"
  start_private_xvfb "$work"
  unset WAYLAND_DISPLAY
}

# Clock ticks a second, asked once: a sample of a session's CPU time is
# taken every 50 ms.
clock_ticks=$(getconf CLK_TCK)

# Milliseconds of CPU time (user + system) process $1 has used so far, with
# the children it has already reaped (the clock-tick counts of /proc/PID/stat).
process_cpu_ms() {
  local u s cu cs
  read -r u s cu cs < <(cut -d' ' -f14-17 "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  [ -n "$cs" ] || { echo 0; return; }
  echo $(((u + s + cu + cs) * 1000 / clock_ticks))
}

# The same summed over every process of the session led by $1.
session_cpu_ms() {
  local total=0 pid
  for pid in $(pgrep -s "$1"); do total=$((total + $(process_cpu_ms "$pid"))); done
  echo "$total"
}
