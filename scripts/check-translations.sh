#!/bin/sh
# Fails unless every text of the program has a finished translation in each
# catalogue and no catalogue keeps a text the sources no longer have.
#   check-translations.sh LUPDATE LRELEASE SOURCES_LIST TS_FILE...
# lupdate runs over the sources (the list cmake/Translations.cmake writes)
# into a scratch copy of each .ts file, so the repository is left as it is;
# lrelease then compiles the copy. To bring the catalogues up to date:
#   cmake --build build --target update_translations
set -eu
lupdate=$1 lrelease=$2 sources=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for ts in "$@"; do
    copy="$scratch/$(basename "$ts")"
    cp "$ts" "$copy"
    "$lupdate" -silent -locations none @"$sources" -ts "$copy"
    for kind in unfinished obsolete vanished; do
        count=$(grep -c "type=\"$kind\"" "$copy" || true)
        if [ "$count" -ne 0 ]; then
            echo "$(basename "$ts"): $count $kind translation(s):" >&2
            grep -B3 "type=\"$kind\"" "$copy" | grep "<source>" | sed 's/^ */    /' >&2
            status=1
        fi
    done
    "$lrelease" -silent "$copy" -qm "$scratch/check.qm" || status=1
done
if [ "$status" -ne 0 ]; then
    echo "Update with: cmake --build build --target update_translations," >&2
    echo "then translate in Qt Linguist and commit the .ts file." >&2
fi
exit $status
