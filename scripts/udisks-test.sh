#!/bin/sh
# Runs the UDisks2 test (tests/tst_udisks) against the real disk service.
#
# As root it starts what the stack needs and is not running yet: udev
# (systemd-udevd --daemon), a system D-Bus (dbus-daemon --system) and udisksd.
# It makes a small ext2 image, which the test attaches as a loop device
# through UDisks2; a udev rule under /run/udev/rules.d marks loop devices
# removable (UDISKS_SYSTEM=0), as a USB stick is. Whatever it started,
# attached, mounted or wrote is stopped and removed again at the end.
#
# Without root, loop devices or the packages (udisks2, udev, dbus,
# e2fsprogs) the test is skipped (exit 77); with CI=true a skip fails.
#
# Usage: sh scripts/udisks-test.sh path/to/tst_udisks [test options]
set -u
TEST="$1"
shift

skip() {
    echo "SKIP: $*"
    if [ "${CI:-}" = "true" ]; then
        echo "CI=true: the real UDisks2 test must run here"
        exit 1
    fi
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "needs root to start udev, the system bus and udisksd"
[ -e /dev/loop-control ] || skip "no loop devices (/dev/loop-control)"
UDISKSD=/usr/libexec/udisks2/udisksd
[ -x "$UDISKSD" ] || skip "udisks2 is not installed"
UDEVD=""
for candidate in /lib/systemd/systemd-udevd /usr/lib/systemd/systemd-udevd; do
    [ -x "$candidate" ] && UDEVD="$candidate" && break
done
[ -n "$UDEVD" ] || skip "udev is not installed"
command -v dbus-daemon >/dev/null || skip "dbus is not installed"
command -v mkfs.ext2 >/dev/null || skip "e2fsprogs is not installed"

WORK=$(mktemp -d /tmp/qtm-udisks.XXXXXX)
RULE=/run/udev/rules.d/99-qtm-test-removable-loop.rules
IMAGE="$WORK/qtmstick.img"
STARTED_UDEVD=""
STARTED_BUS=""
STARTED_UDISKSD=""
# udisksd mounts media under /media/<user>, making the directory when needed.
MEDIA_DIR="/media/$(id -un)"
[ -d "$MEDIA_DIR" ] && MEDIA_DIR=""

bus_answers() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetId >/dev/null 2>&1
}

udisks_answers() {
    dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.UDisks2 2>/dev/null |
        grep -q "boolean true"
}

cleanup() {
    # The image's loop devices: unmounted and detached, whatever the test left.
    for loop in $(losetup -j "$IMAGE" 2>/dev/null | cut -d: -f1); do
        for target in $(findmnt -n -o TARGET -S "$loop" 2>/dev/null); do
            umount "$target" 2>/dev/null
        done
        losetup -d "$loop" 2>/dev/null
    done
    if [ -n "$STARTED_UDISKSD" ]; then
        kill "$STARTED_UDISKSD" 2>/dev/null
        wait "$STARTED_UDISKSD" 2>/dev/null
    fi
    if [ -n "$STARTED_BUS" ]; then
        kill "$STARTED_BUS" 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$STARTED_BUS" 2>/dev/null || break
            sleep 0.2
        done
        rm -f /run/dbus/pid /run/dbus/system_bus_socket
    fi
    [ -n "$MEDIA_DIR" ] && rmdir "$MEDIA_DIR" 2>/dev/null
    rm -f "$RULE"
    if [ -n "$STARTED_UDEVD" ]; then
        udevadm control --exit 2>/dev/null
    else
        udevadm control --reload 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Loop devices look like USB sticks.
mkdir -p /run/udev/rules.d
echo 'SUBSYSTEM=="block", KERNEL=="loop*", ENV{UDISKS_SYSTEM}="0", ENV{UDISKS_AUTO}="0"' >"$RULE"
if ! udevadm control --ping >/dev/null 2>&1; then
    "$UDEVD" --daemon || skip "systemd-udevd does not start here"
    STARTED_UDEVD=yes
fi
udevadm control --reload

if ! bus_answers; then
    mkdir -p /run/dbus
    # A bus that was killed leaves its pid file behind, and a new one refuses
    # to start while it is there.
    if [ -f /run/dbus/pid ] && ! kill -0 "$(cat /run/dbus/pid)" 2>/dev/null; then
        rm -f /run/dbus/pid
    fi
    STARTED_BUS=$(dbus-daemon --system --fork --print-pid) || skip "dbus-daemon --system does not start here"
fi

if ! udisks_answers; then
    "$UDISKSD" >"$WORK/udisksd.log" 2>&1 &
    STARTED_UDISKSD=$!
    for _ in $(seq 1 100); do
        udisks_answers && break
        kill -0 "$STARTED_UDISKSD" 2>/dev/null || break
        sleep 0.1
    done
    if ! udisks_answers; then
        cat "$WORK/udisksd.log"
        skip "udisksd does not start here"
    fi
fi

UUID=$(cat /proc/sys/kernel/random/uuid)
truncate -s 16M "$IMAGE"
mkfs.ext2 -q -F -L QTMSTICK -U "$UUID" "$IMAGE" || exit 1

QTM_TEST_UDISKS_IMAGE="$IMAGE" QTM_TEST_UDISKS_UUID="$UUID" "$TEST" "$@"
status=$?
if [ $status -ne 0 ] && [ -n "$STARTED_UDISKSD" ]; then
    echo "--- udisksd"
    cat "$WORK/udisksd.log"
fi
exit $status
