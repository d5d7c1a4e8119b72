#!/bin/sh
# Runs a command inside a private D-Bus session that has a keyring of its own,
# as a desktop session has. Nothing of the caller's session or home folder is
# used or changed.
#   with-session-keyring.sh COMMAND...             an unlocked, empty keyring
#   with-session-keyring.sh --refusing COMMAND...  a keyring daemon without a
#       default keyring, as on a fresh account: a store asks the user to make
#       one, and with no display for that prompt it fails as a cancelled one
set -eu
mode=unlocked
if [ "${1:-}" = --refusing ]; then
    mode=refusing
    shift
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/runtime" "$scratch/data"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" WP_SESSION_KEYRING=$mode
if [ $mode = refusing ]; then
    # The prompter must not reach a desktop where it would wait for a person.
    unset DISPLAY WAYLAND_DISPLAY
    dbus-run-session -- sh -c \
        'gnome-keyring-daemon --start --components=secrets >/dev/null && "$@"' session-keyring "$@"
else
    dbus-run-session -- sh -c \
        'printf %s keyring-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' \
        session-keyring "$@"
fi
