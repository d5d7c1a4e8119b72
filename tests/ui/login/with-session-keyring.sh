#!/bin/sh
# Runs a command inside a private D-Bus session that has an unlocked, empty
# keyring of its own, as a desktop session has. Nothing of the caller's
# session or home folder is used or changed.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/runtime" "$scratch/data"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" WP_SESSION_KEYRING=1
dbus-run-session -- sh -c \
    'printf %s keyring-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' \
    session-keyring "$@"
