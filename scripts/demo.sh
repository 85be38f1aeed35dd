#!/bin/sh
# Installs what is missing, builds the wizard, makes a demo site with new
# candidates and test scores, and starts the wizard on it. The demo keeps its
# settings in demo-site/config, never in your own ~/.config. Run it again to
# start the wizard on the demo site again.
set -eu
cd "$(dirname "$0")/.."

# The wizard is a window: without a display Qt could only abort it, after the
# whole build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'MSG'
demo.sh: there is no display to show the wizard on (neither DISPLAY nor
WAYLAND_DISPLAY is set). Run it in a terminal of a desktop session, or on a
machine without one under a virtual display (package xvfb):

    xvfb-run -a sh scripts/demo.sh
MSG
    exit 1
fi

sh scripts/install-deps.sh
BUILD="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)" --target qtm-assistant qtm-make-site
ROOT="$(pwd)/demo-site"
if [ ! -d "$ROOT/site" ]; then
    "$BUILD/tools/qtm-make-site" --candidates 25 --tests 60 --qtm-tests 15 "$ROOT/site"
fi
mkdir -p "$ROOT/config" "$ROOT/xdg" "$ROOT/floppy-a" "$ROOT/floppy-b"
cat > "$ROOT/config/zvk_qtm.ini" <<INI
[database]
localdb path=$ROOT/site
INI
if ! grep -q '^\[Drives\]' "$ROOT/config/QTM Assistant.ini" 2>/dev/null; then
    printf '[Drives]\nA=%s\nB=%s\n' "$ROOT/floppy-a" "$ROOT/floppy-b" >> "$ROOT/config/QTM Assistant.ini"
fi

# Outside a desktop session (root in a console, under su or sudo) there is no
# runtime directory: the wizard gets a private one, removed when it ends.
RUNTIME=""
cleanup() { [ -z "$RUNTIME" ] || rm -rf "$RUNTIME"; }
trap cleanup EXIT
trap 'exit 130' INT TERM
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    RUNTIME="$(mktemp -d "${TMPDIR:-/tmp}/qtm-demo-runtime.XXXXXX")"
    chmod 0700 "$RUNTIME"
    XDG_RUNTIME_DIR="$RUNTIME"
    export XDG_RUNTIME_DIR
fi
# Without a session bus (root outside the desktop session, su, sudo), one
# started on the wizard's behalf would outlive it: the wizard does without.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    DBUS_SESSION_BUS_ADDRESS="disabled:"
    export DBUS_SESSION_BUS_ADDRESS
fi

echo "Demo site: $ROOT/site  (drive A is $ROOT/floppy-a)"
status=0
XDG_CONFIG_HOME="$ROOT/config" XDG_CONFIG_DIRS="$ROOT/xdg" "$BUILD/qtm-assistant" || status=$?
exit "$status"
