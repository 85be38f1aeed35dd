#!/bin/sh
# Installs what is missing, builds the wizard, makes a demo site with new
# candidates and test scores, and starts the wizard on it. The demo keeps its
# settings in demo-site/config, never in your own ~/.config.
set -eu
cd "$(dirname "$0")/.."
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
echo "Demo site: $ROOT/site  (drive A is $ROOT/floppy-a)"
XDG_CONFIG_HOME="$ROOT/config" XDG_CONFIG_DIRS="$ROOT/xdg" exec "$BUILD/qtm-assistant"
