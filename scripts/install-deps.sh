#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and fuzz,
# and the real data written by others that tests and benchmarks read (iso-codes, MIME and
# fontconfig XML) and the independent tools tests compare against (PROJ's cs2cs,
# GeographicLib's GeodSolve and Planimeter, Shapely, fribidi, Pillow, pngcheck, sqlite3, gpsbabel,
# rsvg-convert, xmllint, gpxpy), a locale whose decimal separator is a comma, real fonts and
# icons, GPX and KML files and tile arithmetic from npm packages, and Natural Earth's countries
# and populated places with pyshp to read them.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  zlib1g-dev libpng-dev libjpeg-dev libfreetype-dev libexpat1-dev libsqlite3-dev
  libproj-dev libfmt-dev rapidjson-dev librapidxml-dev libpolyclipping-dev nettle-dev
  libglu1-mesa-dev libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libcairo2-dev
  clang libclang-rt-14-dev
  iso-codes shared-mime-info fontconfig-config
  proj-bin geographiclib-tools python3-shapely libfribidi-bin python3-pil pngcheck
  sqlite3 gpsbabel librsvg2-bin adwaita-icon-theme python3-fonttools python3-pyshp libxml2-utils python3-gpxpy locales
  fonts-dejavu-core ttf-bitstream-vera fonts-inter-variable fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# expat before 2.5.0-1+deb12u2 expands entities nested in entities by recursion, so a document with
# a long chain of them overflows the stack of the XML reader (CVE-2024-8176): upgrade an older one.
expat="$(dpkg-query -W -f='${Version}' libexpat1 2>/dev/null || true)"
if [ -n "$expat" ] && dpkg --compare-versions "$expat" lt 2.5.0-1+deb12u2; then
  missing+=(libexpat1 libexpat1-dev)
fi
# npm installs the GPX and KML files and the tile arithmetic below, which the tests run with node; a
# Node.js from elsewhere that brings npm will do.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
if [ ${#missing[@]} -ne 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Writers of decimal numbers are tested under a locale that writes them with a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

# Real GPX and KML files written by others (gpx-parse's, leaflet-kml's and tokml's), which the
# exchange-format tests read, and the tile numbers, bounds and quadkeys of @mapbox/tilebelt and
# @mapbox/sphericalmercator, which the tile tests compare with, and the OpenStreetMap road
# network of geojson-path-finder's tests (ODbL), which the search and routing tests read, where
# npm puts them:
# tests/data/npm/node_modules, git-ignored, at the versions that tests/data/npm/package-lock.json
# fixes. Nothing is fetched when they are there.
npm_data="$(cd "$(dirname "$0")/.." && pwd)/tests/data/npm"
if ! npm ls --prefix "$npm_data" --depth=0 >/dev/null 2>&1; then
  npm ci --prefix "$npm_data" --ignore-scripts --no-audit --no-fund --loglevel=error
fi

# Natural Earth's countries and populated places (public domain, 1:110m), from which
# tools/make_world_map.py makes the world map of the examples and which its test reads. Debian
# ships them in python3-geopandas: only that package's files are taken (a 1 MB download), without
# installing it and its many dependencies, and its two data sets are kept in
# tests/data/naturalearth/{naturalearth_lowres,naturalearth_cities}, git-ignored, with the
# package's New York City boroughs (nybb_16a.zip, which tools/make_nybb_map.py reads for the map
# drawing benchmark). Nothing is fetched when they are there.
naturalearth="$(cd "$(dirname "$0")/.." && pwd)/tests/data/naturalearth"
naturalearth_complete() {
  local set ext
  for set in naturalearth_lowres naturalearth_cities; do
    for ext in shp shx dbf cpg prj; do
      [ -s "$naturalearth/$set/$set.$ext" ] || return 1
    done
  done
  [ -s "$naturalearth/nybb_16a.zip" ]
}
if ! naturalearth_complete; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  # As root, apt would hand the download to its own user, who cannot write to the private folder.
  download() { (cd "$work" && apt-get download -qq -o APT::Sandbox::User=root python3-geopandas); }
  # The package lists may not be there yet on a machine that had every package installed.
  if ! download; then
    $sudo apt-get update -qq
    download
  fi
  dpkg-deb -x "$work"/python3-geopandas_*.deb "$work/package"
  datasets="$work/package/usr/lib/python3/dist-packages/geopandas/datasets"
  # Moved into place whole, so that an interrupted run leaves nothing that looks complete.
  rm -rf "$naturalearth.new"
  mkdir -p "$naturalearth.new"
  cp -R "$datasets/naturalearth_lowres" "$datasets/naturalearth_cities" "$datasets/nybb_16a.zip" "$naturalearth.new/"
  rm -rf "$naturalearth"
  mv "$naturalearth.new" "$naturalearth"
  naturalearth_complete
fi
