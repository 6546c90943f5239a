#!/usr/bin/env bash
# Starts StoreAdmin from a demo installation, or says what the installation holds
# while StoreAdmin is not built yet.
set -euo pipefail
inst=${1:-build/demo}
if [[ -x "$inst/bin/StoreAdmin" ]]; then
    exec "$inst/bin/StoreAdmin"
fi
echo "The demo installation is ready in $inst:"
for d in bin bin/Tiendas erp web registry; do
    printf '  %-12s %s entries\n' "$d/" "$(find "$inst/$d" -mindepth 1 -maxdepth 1 | wc -l)"
done
echo "StoreAdmin is not built yet; there is no program to start."
