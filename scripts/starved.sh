#!/usr/bin/env bash
# Runs a command starved, as a machine under heavy load runs it: pinned to one core at the
# idle scheduling class, beside busy loops pinned to the same core that take nearly all of
# it. A test that counts on the clock's luck instead of waiting for its condition fails
# here.
#
#   bash scripts/starved.sh COMMAND [ARGUMENT...]
#
# STARVED_REPEAT  how many times to run it (default 1, at least 1); stops at the first failure
# STARVED_LOOPS   busy loops beside it (default 2, at least 1)
# STARVED_CORE    the core (default 0)
set -uo pipefail

repeat="${STARVED_REPEAT:-1}"
loops="${STARVED_LOOPS:-2}"
core="${STARVED_CORE:-0}"

if [ $# -eq 0 ]; then
    echo "usage: [STARVED_REPEAT=N] [STARVED_LOOPS=N] [STARVED_CORE=N] bash scripts/starved.sh COMMAND [ARGUMENT...]" >&2
    exit 2
fi
for setting in "STARVED_REPEAT=$repeat" "STARVED_LOOPS=$loops" "STARVED_CORE=$core"; do
    if ! [[ "${setting#*=}" =~ ^[0-9]+$ ]]; then
        echo "$setting: not a whole number" >&2
        exit 2
    fi
done
# Read in base 10 (bash takes a leading zero for octal).
repeat=$((10#$repeat))
loops=$((10#$loops))
core=$((10#$core))
# Nothing run, or nothing beside it, would be no starved run at all.
for setting in "STARVED_REPEAT=$repeat" "STARVED_LOOPS=$loops"; do
    if [ "${setting#*=}" -lt 1 ]; then
        echo "$setting: must be at least 1" >&2
        exit 2
    fi
done
for tool in taskset chrt; do
    if ! command -v "$tool" > /dev/null; then
        echo "$tool is missing (Debian package util-linux)" >&2
        exit 2
    fi
done

busy=()
stop_loops() {
    local pid
    for pid in "${busy[@]}"; do
        kill "$pid" 2> /dev/null
    done
    for pid in "${busy[@]}"; do
        wait "$pid" 2> /dev/null
    done
    busy=()
}
trap stop_loops EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for ((i = 0; i < loops; i++)); do
    taskset -c "$core" sh -c 'while :; do :; done' &
    busy+=("$!")
done

passed=0
failed=0
for ((run = 1; run <= repeat; run++)); do
    started=$SECONDS
    taskset -c "$core" chrt --idle 0 "$@"
    status=$?
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
        echo "starved run $run of $repeat passed in $((SECONDS - started)) s"
    else
        failed=$((failed + 1))
        echo "starved run $run of $repeat failed (exit status $status) after $((SECONDS - started)) s"
        break
    fi
done
echo "$passed passed, $failed failed (core $core, idle class, $loops busy loops beside it): $*"
[ "$failed" -eq 0 ]
