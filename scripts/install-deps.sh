#!/bin/sh
# Installs the Debian packages the wizard needs to build, test and run.
# Run as root (or with sudo); does nothing when everything is there.
#   cmake make g++ qt6-base-dev libsqlite3-dev   the build and the tests
#   qt6-tools-dev qt6-l10n-tools                  the translations (lupdate, lrelease)
#   qt6-translations-l10n                         Qt's own catalogues, for the tests
#   pkg-config libgpgme-dev gnupg                 the encryption for the office (GPGME and
#                                                 its engine gpg; the tests make keys with it)
#   dpkg-dev file                                 the .deb (cpack -G DEB)
#   udisks2 udev dbus e2fsprogs                   the test against a real UDisks2
#                                                 (scripts/udisks-test.sh)
set -eu
PACKAGES="cmake make g++ qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libsqlite3-dev pkg-config libgpgme-dev gnupg dpkg-dev file udisks2 udev dbus e2fsprogs"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
