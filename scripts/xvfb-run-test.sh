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

# A start that takes longer than the suite's limit for a hung test (tests/support/WaitUntil.h)
# has hung.
start_limit_seconds=2700
display=""
first=$((20 + ($$ % 400)))
for attempt in $(seq 0 399); do
    n=$((20 + (first - 20 + attempt) % 400))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -noreset -nolisten tcp -screen 0 2600x1700x24 2>/dev/null &
    xvfb_pid=$!
    # Ready when the number's lock file names our server and its socket is there (a starved
    # machine may take minutes to start it: only a hung server is given up on); gone
    # when another server took the number first. The socket alone may be the other
    # server's, and on a busy machine the server that lost the race can take long to
    # notice and exit: two tests would then share one display (focus, held buttons).
    deadline=$((SECONDS + start_limit_seconds))
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$xvfb_pid" 2>/dev/null || break
        owner=$(tr -d ' \n' 2>/dev/null < "/tmp/.X$n-lock" || true)
        if [ "$owner" = "$xvfb_pid" ] && [ -S "/tmp/.X11-unix/X$n" ]; then
            display=":$n"
            break
        fi
        if [ -n "$owner" ] && [ "$owner" != "$xvfb_pid" ] && kill -0 "$owner" 2>/dev/null; then
            break
        fi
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
