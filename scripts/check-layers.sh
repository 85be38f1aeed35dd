#!/bin/sh
# Checks that every source folder includes only itself and the folders below
# it: runtime < platform < engine < wizard < ui < app. Prints each include that
# points upwards and exits non-zero when there is one. SQLite is seen only in
# engine/, GPGME only in platform/OpenPgp.cpp.
cd "$(dirname "$0")/.."
status=0
rank() {
    case "$1" in
    runtime) echo 0 ;; platform) echo 1 ;; engine) echo 2 ;;
    wizard) echo 3 ;; ui) echo 4 ;; app) echo 5 ;; *) echo -1 ;;
    esac
}
for dir in runtime platform engine wizard ui app; do
    own=$(rank "$dir")
    for file in "$dir"/*.h "$dir"/*.cpp; do
        [ -f "$file" ] || continue
        for used in $(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$file" | sort -u); do
            if [ "$(rank "$used")" -gt "$own" ]; then
                echo "$file includes $used/, a layer above $dir/"
                status=1
            fi
        done
    done
done
if grep -rln 'sqlite3\.h' runtime platform wizard ui app 2>/dev/null; then
    echo "sqlite3.h is included outside engine/"
    status=1
fi
# GPGME is the file layer's business: only its OpenPGP unit sees the library.
if grep -rlE '#include *[<"]gpgme' runtime platform engine wizard ui app tools tests 2>/dev/null |
    grep -v '^platform/OpenPgp\.cpp$'; then
    echo "gpgme.h is included outside platform/OpenPgp.cpp"
    status=1
fi
exit $status
