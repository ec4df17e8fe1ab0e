#!/usr/bin/env bash
# Runs one command on a private virtual display: starts Xvfb on a free display number,
# runs the command with DISPLAY pointing there, then stops that server by its id.
# Display numbers start at 20, never 0: a program without DISPLAY falls back to :0, and
# a test display appearing and vanishing there would cut off tests that run headless.
# -noreset keeps the atoms the test program interns alive while it opens and closes its
# connections.
set -euo pipefail

if [ -n "${RAVO_USE_DISPLAY:-}" ]; then
    DISPLAY="$RAVO_USE_DISPLAY" exec "$@"
fi

xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

display=""
first=$((20 + ($$ % 400)))
for attempt in $(seq 0 399); do
    n=$((20 + (first - 20 + attempt) % 400))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -noreset -nolisten tcp -screen 0 2600x1700x24 2>/dev/null &
    xvfb_pid=$!
    # Ready when its socket appears; gone when another server took the number first.
    for _ in $(seq 1 200); do
        if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
            # A server that lost the race for the number exits at once: look again.
            sleep 0.1
            kill -0 "$xvfb_pid" 2>/dev/null && display=":$n"
            break
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$display" ] && break
    cleanup
    xvfb_pid=""
done

if [ -z "$display" ]; then
    echo "xvfb-run-test: no virtual display could be started" >&2
    exit 1
fi

export DISPLAY="$display"
# OpenGL runs on Mesa's software renderer, as it would on a machine without a GPU.
export LIBGL_ALWAYS_SOFTWARE=1
status=0
"$@" || status=$?
exit "$status"
