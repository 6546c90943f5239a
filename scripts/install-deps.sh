#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and `make run` need.
# Quick when everything is there already; uses sudo only when not run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config lld
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
    libsqlite3-dev libzip-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core xdg-utils
    # Help: Qt's help library and CMake files, its generator (qhelpgenerator) and the
    # SQLite driver the help engine reads the compiled help with.
    qt6-tools-dev qt6-documentation-tools libqt6sql6-sqlite
    # The picture library: the Breeze icons, drawn from SVG at build time.
    breeze-icon-theme qt6-svg-dev
    # Spreadsheet export of the grids.
    libxlsxwriter-dev
    # The backup benchmark's baseline (CI runs every benchmark in its short mode).
    zip unzip
    # Old-format (Paradox) tables read by the migration, and the PDF text of reports
    # checked by the tests.
    pxlib-dev poppler-utils
    # The ERP's SQL-server companies: the ODBC driver manager, and for the tests a
    # PostgreSQL server of their own with its ODBC driver and SQLite's ODBC driver.
    unixodbc-dev odbc-postgresql libsqliteodbc postgresql
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
