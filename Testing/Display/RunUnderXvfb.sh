#!/usr/bin/env bash
# Runs a test program under an X server of its own: an Xvfb on a display number it chooses free itself
# (-displayfd), so that tests and whole suites running at the same time never meet on one display, and
# no window manager or desktop changes what the tests see. The server admits only clients that hold its
# cookie (the program and its children, through XAUTHORITY): without one, any process of the machine whose
# DISPLAY names that number, say one left from a server that had it before, could join, grab the server and
# stall the tests, or be cut off when the server ends. Listing a program's tests needs no display.
#   RunUnderXvfb.sh PROGRAM [ARGUMENTS...]
set -uo pipefail

for argument in "$@"; do
    if [ "$argument" = "--gtest_list_tests" ]; then
        exec "$@"
    fi
done

if ! command -v Xvfb >/dev/null 2>&1; then
    if [ -n "${DISPLAY:-}" ]; then
        export QT_QPA_PLATFORM=xcb
        exec "$@"
    fi
    echo "RunUnderXvfb: Xvfb is missing (Debian package xvfb) and there is no display" >&2
    exit 1
fi

if ! command -v xauth >/dev/null 2>&1; then
    echo "RunUnderXvfb: xauth is missing (Debian package xauth)" >&2
    exit 1
fi

folder="$(mktemp -d "${TMPDIR:-/tmp}/talvor-xvfb.XXXXXX")"
# The server takes every cookie of its authority file whatever display the entry names; the display number
# is known only once the server runs, so the entry the clients look up is added then.
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
export XAUTHORITY="$folder/authority"
: >"$XAUTHORITY"
if ! xauth -q add :0 MIT-MAGIC-COOKIE-1 "$cookie"; then
    echo "RunUnderXvfb: could not write the server's authority file" >&2
    rm -rf "$folder"
    exit 1
fi
Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$folder/display" \
    2>"$folder/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT

# The server writes its display number and a line break once it accepts clients.
until [ "$(wc -l <"$folder/display")" -ge 1 ]; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "RunUnderXvfb: Xvfb did not start:" >&2
        cat "$folder/log" >&2
        exit 1
    fi
    sleep 0.02
done

display=":$(head -n1 "$folder/display")"
if ! xauth -q add "$display" MIT-MAGIC-COOKIE-1 "$cookie"; then
    echo "RunUnderXvfb: could not add display $display to the authority file" >&2
    exit 1
fi
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@"
