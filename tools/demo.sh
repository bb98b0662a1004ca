#!/usr/bin/env bash
# Starts the device simulator on a free port of 127.0.0.1 and Dovrani pointed
# at it, in a scratch working directory (with line1.xml, a profile of a few
# settings by name) and a scratch settings directory, and stops the
# simulator when Dovrani exits.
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
# A profile of a few of the first line's settings, named as the model's page
# names them, to try Entry > Import Provisioning Profile… with.
cat >"$scratch/work/line1.xml" <<'PROFILE'
<flat-profile>
  <Line_Enable_1_>yes</Line_Enable_1_>
  <Proxy_1_>sip.example.net</Proxy_1_>
  <Display_Name_1_>Front desk</Display_Name_1_>
  <User_ID_1_>2001</User_ID_1_>
  <Profile_Rule>http://prov.example.net/$MA.xml</Profile_Rule>
</flat-profile>
PROFILE
echo "Device simulator ($model) on 127.0.0.1:$port; entries are kept in $scratch/work until Dovrani exits"
echo "Its settings are named as the model's own (Proxy_1_, Display_Name_1_, Line_Enable_1_, Profile_Rule,"
echo "Upgrade_Enable); $scratch/work/line1.xml is a profile of a few of them"
cd "$scratch/work"
XDG_CONFIG_HOME="$scratch/config" "$build/app/dovrani"
