#!/bin/sh
# Runs a test program in a D-Bus session of its own, with a Secret Service
# (gnome-keyring) unlocked by a throwaway keyring password, in a scratch home
# that is removed afterwards. Exits with 77 (skipped) when the keyring can't
# be started.
#
#   keyring_session.sh PROGRAM [ARGUMENTS...]
set -u

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "Skipped: $tool is not installed"
        exit 77
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

dbus-run-session -- sh -c '
    # The keyring password comes on standard input, never on a command line.
    printf "%s" "throwaway-keyring-password" \
        | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    daemon=$!
    waited=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
            | grep -q "boolean true"; do
        waited=$((waited + 1))
        if [ "$waited" -gt 300 ] || ! kill -0 "$daemon" 2>/dev/null; then
            echo "Skipped: the keyring daemon did not start"
            kill "$daemon" 2>/dev/null
            exit 77
        fi
        sleep 0.1
    done
    "$@"
    status=$?
    kill "$daemon"
    wait "$daemon" 2>/dev/null
    exit "$status"
' keyring-session "$@"
