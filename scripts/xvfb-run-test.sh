#!/usr/bin/env bash
# Runs one command on a private virtual display: starts Xvfb on the first free display
# number (it reports the number itself), runs the command with DISPLAY pointing there,
# then stops that server by its id. -noreset keeps the atoms the test program interns
# alive while it opens and closes its connections.
set -euo pipefail

if [ -n "${RAVO_USE_DISPLAY:-}" ]; then
    DISPLAY="$RAVO_USE_DISPLAY" exec "$@"
fi

fifo_dir="$(mktemp -d)"
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 2600x1700x24 3>"$fifo_dir/display" 2>/dev/null &
xvfb_pid=$!
cleanup() {
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$fifo_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

display=""
if ! read -r -t 20 display <"$fifo_dir/display" || [ -z "$display" ]; then
    echo "xvfb-run-test: Xvfb did not start" >&2
    exit 1
fi

export DISPLAY=":$display"
# OpenGL runs on Mesa's software renderer, as it would on a machine without a GPU.
export LIBGL_ALWAYS_SOFTWARE=1
status=0
"$@" || status=$?
exit "$status"
