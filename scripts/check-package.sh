#!/bin/sh
# Checks the Debian package and the desktop files the way a packager would:
# builds the program, makes the .deb with cpack, and runs
#   lintian                  on the .deb (no errors, no warnings),
#   desktop-file-validate    on the desktop entry,
#   appstreamcli validate    on the AppStream metadata (no errors, no warnings),
#   man                      on the manual page (renders without warnings),
# then checks that the package holds what it should.
# Needs the Debian packages lintian, desktop-file-utils, appstream and man-db
# besides what scripts/install-deps.sh installs; with CHECK_INSTALL=1 it
# installs the missing ones (as root or with sudo).
set -eu
cd "$(dirname "$0")/.."
BUILD="${BUILD_DIR:-build}"
TOOLS="lintian desktop-file-utils appstream man-db"

missing=""
for p in $TOOLS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "${CHECK_INSTALL:-0}" = 1 ]; then
        SUDO=""
        [ "$(id -u)" -eq 0 ] || SUDO="sudo"
        $SUDO apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
    else
        echo "Missing:$missing (install them, or run with CHECK_INSTALL=1)" >&2
        exit 2
    fi
fi

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j2 --target qtm-assistant qtm-dist-docs
(cd "$BUILD" && rm -f qtm-assistant_*.deb && cpack -G DEB >/dev/null)
DEB="$(ls "$BUILD"/qtm-assistant_*.deb)"
APP_ID=org.zvk.qtmassistant
failed=0
step() { printf '\n== %s\n' "$1"; }
fail() { echo "FAILED: $1" >&2; failed=1; }

step "lintian $DEB"
# Any error or warning fails; infos are shown too.
lintian --display-info --fail-on error,warning "$DEB" || fail "lintian"

step "desktop-file-validate"
desktop-file-validate "dist/$APP_ID.desktop" || fail "desktop-file-validate"

step "appstreamcli validate"
out="$(appstreamcli validate --no-net --no-color "dist/$APP_ID.metainfo.xml" 2>&1)" || true
echo "$out"
if echo "$out" | grep -Eq '^(E|W):' || ! echo "$out" | grep -q 'Validation was successful'; then
    fail "appstreamcli"
fi

step "man -l qtm-assistant.1"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z dist/qtm-assistant.1 2>&1 >/dev/null)"
if [ -n "$warnings" ]; then
    echo "$warnings"
    fail "man page warnings"
else
    echo "no warnings"
fi

step "package contents"
contents="$(dpkg-deb -c "$DEB" | awk '{print $6}')"
for f in ./usr/bin/qtm-assistant ./usr/libexec/qtm-assistant/qtm-assistant \
    ./usr/libexec/qtm-assistant/ZVKDb.hlp ./usr/share/man/man1/qtm-assistant.1.gz \
    ./usr/share/doc/qtm-assistant/copyright ./usr/share/doc/qtm-assistant/changelog.gz \
    "./usr/share/applications/$APP_ID.desktop" "./usr/share/metainfo/$APP_ID.metainfo.xml" \
    ./usr/share/icons/hicolor/scalable/apps/qtm-assistant.svg; do
    echo "$contents" | grep -qx "$f" || fail "missing $f"
done
for s in 16 22 24 32 48 64 128 256; do
    f="./usr/share/icons/hicolor/${s}x${s}/apps/qtm-assistant.png"
    echo "$contents" | grep -qx "$f" || fail "missing $f"
done
dpkg-deb -f "$DEB" Depends | grep -q 'qt6-qpa-plugins' || fail "Depends lacks qt6-qpa-plugins"

if [ "$failed" -ne 0 ]; then
    printf "\nPackage checks FAILED\n" >&2
    exit 1
fi
printf '\nAll package checks passed: %s\n' "$DEB"
