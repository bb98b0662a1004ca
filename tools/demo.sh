#!/usr/bin/env bash
# Starts the device simulator on a free port of 127.0.0.1 and Dovrani pointed
# at it, in a scratch working directory with a scratch settings directory,
# and stops the simulator when Dovrani exits.
#
#   tools/demo.sh BUILD-DIR [--model phone|two-port|router]
#
# With --model the simulator shows that model's layout; for the router the
# page is set to its voice settings, "/admin/voice/advanced".
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD-DIR [--model phone|two-port|router]}" && pwd)
model=phone
if [ "${2:-}" = "--model" ]; then
    model=${3:?usage: $0 BUILD-DIR [--model phone|two-port|router]}
fi
page=/admin/advanced
[ "$model" = router ] && page=/admin/voice/advanced
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dovrani-demo.XXXXXX")
simulator=

cleanup() {
    if [ -n "$simulator" ]; then
        kill "$simulator" 2>/dev/null || true
        wait "$simulator" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir "$scratch/work" "$scratch/config"

# Port 0: the simulator takes a free port and names it on its first line.
"$build/tools/dovrani-simulator" 0 --model "$model" >"$scratch/simulator.out" &
simulator=$!
line=
for _ in $(seq 100); do
    line=$(head -n 1 "$scratch/simulator.out")
    [ -n "$line" ] && break
    kill -0 "$simulator" 2>/dev/null || break
    sleep 0.1
done
port=${line##*:}
if ! [[ "$port" =~ ^[0-9]+$ ]]; then
    echo "The device simulator did not start" >&2
    exit 1
fi

printf '[Device]\nBaseURL=127.0.0.1:%s\nPage=%s\n' "$port" "$page" >"$scratch/config/Dovrani.ini"
echo "Device simulator ($model) on 127.0.0.1:$port; entries are kept in $scratch/work until Dovrani exits"
cd "$scratch/work"
XDG_CONFIG_HOME="$scratch/config" "$build/app/dovrani"
