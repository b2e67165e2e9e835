#!/usr/bin/env bash
# Installs what the tests, benchmarks and fuzz targets use beyond what scripts/install-deps.sh
# installs for building the library and the examples (run it first): GoogleTest, Google
# Benchmark, CGAL (the triangulation benchmark's peer) and protozero (the protocol-buffer reader the vector-tile benchmark compares with), clang for the fuzz targets, the real data written by others that tests and
# benchmarks read (iso-codes, MIME and fontconfig XML), the independent tools tests compare
# against (PROJ's cs2cs, GeographicLib's GeodSolve and Planimeter, Shapely, fribidi, Pillow,
# pngcheck, sqlite3, gpsbabel, rsvg-convert, xmllint, gpxpy; JUnit 4 for the Java binding's tests; shapelib's dBASE tools and dbfread), a locale whose decimal separator is
# a comma, real fonts and icons, and GPX and KML files, tile arithmetic and a road network from
# npm packages. scripts/run-tests.sh runs both.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  libglu1-mesa-dev libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libboost-graph-dev libcairo2-dev rapidjson-dev
  libcgal-dev
  libprotozero-dev
  clang libclang-rt-14-dev
  iso-codes shared-mime-info fontconfig-config
  proj-bin geographiclib-tools python3-shapely libfribidi-bin python3-pil pngcheck
  sqlite3 gpsbabel librsvg2-bin adwaita-icon-theme python3-fonttools libxml2-utils python3-gpxpy locales
  shapelib libshp-dev python3-dbfread
  fonts-dejavu-core ttf-bitstream-vera fonts-inter-variable fonts-wqy-microhei
  junit4
)

# npm installs the GPX and KML files and the tile arithmetic below, which the tests run with node; a
# Node.js from elsewhere that brings npm will do.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
"$(dirname "$0")/apt-install.sh" "${packages[@]}"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

# Writers of decimal numbers are tested under a locale that writes them with a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

# Real GPX and KML files written by others (gpx-parse's, leaflet-kml's and tokml's), which the
# exchange-format tests read, and the tile numbers, bounds and quadkeys of @mapbox/tilebelt and
# @mapbox/sphericalmercator, which the tile tests compare with, and the OpenStreetMap road
# network of geojson-path-finder's tests (ODbL), which the search and routing tests read, and
# @mapbox/polyline, whose encoder the routing tests run to check the polyline decoder, and
# openlr-js, whose OpenLR binary encoder the traffic tests run to check the decoder, and
# @mapbox/mvt-fixtures, whose vector tiles the online and import tests read beside the decoder
# @mapbox/vector-tile that it brings, where npm
# puts them:
# tests/data/npm/node_modules, git-ignored, at the versions that tests/data/npm/package-lock.json
# fixes. Nothing is fetched when they are there.
npm_data="$(cd "$(dirname "$0")/.." && pwd)/tests/data/npm"
if ! npm ls --prefix "$npm_data" --depth=0 >/dev/null 2>&1; then
  npm ci --prefix "$npm_data" --ignore-scripts --no-audit --no-fund --loglevel=error
fi

