#!/bin/sh
# Runs a test program under a private session bus with an unlocked keyring,
# so the Secret Service backend is tested without touching the user's own.
# Usage: run-with-secret-service.sh PROGRAM [ARGS...]
set -eu
export SCRIVLOOM_REQUIRE_SECRET_SERVICE=1
exec dbus-run-session -- sh -c '
  keyring_home=$(mktemp -d)
  export HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  printf "test\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # The daemon goes to the background before it owns its bus name; on a busy
  # machine the test could otherwise ask the bus to start a second, locked one.
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || break
    sleep 0.1
  done
  "$@"
  status=$?
  rm -rf "$keyring_home"
  exit $status
' sh "$@"
