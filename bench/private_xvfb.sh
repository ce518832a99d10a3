# Sourced by the window benchmarks: starts a private X server on
# DISPLAY_NUMBER when it is set, else on the first free display the server
# finds itself, and exports DISPLAY. Sets xvfb_pid for the caller's cleanup.
# $1: a scratch folder the caller removes.
start_private_xvfb() {
  if [ -n "${DISPLAY_NUMBER:-}" ]; then
    Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    display=$DISPLAY_NUMBER
    sleep 1
  else
    exec 3>"$1/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do [ -s "$1/displayfd" ] && break; sleep 0.05; done
    display=$(head -n1 "$1/displayfd")
  fi
  export DISPLAY=":$display"
}
