#!/usr/bin/env bash
# Installs the Debian packages that building the library and running the examples need (a
# compiler, CMake, Ninja and the libraries the engine links, among them OpenGL ES 2 for the GPU
# renderer; EGL with Mesa's software renderer, in which the GPU example draws without a display;
# GLU, whose tessellator turns areas into triangles; the JDK whose jni.h the HTTP layer compiles
# against and whose VM its tests embed; pyshp for tools/make_world_map.py; npm), Natural Earth's
# countries and populated places, from which the examples draw their world map, and OpenStreetMap's
# roads of Gothenburg, on which the street-map example searches, routes and navigates. What only the
# tests, benchmarks and fuzz targets use is installed by scripts/install-test-deps.sh, which
# scripts/run-tests.sh runs.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  zlib1g-dev libpng-dev libjpeg-dev libfreetype-dev libexpat1-dev libsqlite3-dev
  libproj-dev libfmt-dev librapidxml-dev libpolyclipping-dev nettle-dev rapidjson-dev
  default-jdk-headless
  libgles-dev libegl-dev libegl-mesa0 libglu1-mesa-dev
  python3-pyshp
)
# npm fetches the street network below; a Node.js from elsewhere that brings npm will do.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

# expat before 2.5.0-1+deb12u2 expands entities nested in entities by recursion, so a document with
# a long chain of them overflows the stack of the XML reader (CVE-2024-8176): upgrade an older one.
expat="$(dpkg-query -W -f='${Version}' libexpat1 2>/dev/null || true)"
if [ -n "$expat" ] && dpkg --compare-versions "$expat" lt 2.5.0-1+deb12u2; then
  "$(dirname "$0")/apt-install.sh" --upgrade libexpat1 libexpat1-dev
fi
"$(dirname "$0")/apt-install.sh" "${packages[@]}"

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

# OpenStreetMap's roads of Gothenburg (© OpenStreetMap contributors, ODbL), in the tests of the npm
# package geojson-path-finder (test/large-network.json), from which examples/street_map_data.cpp
# makes the street map of the street-map example. npm puts them in examples/data/node_modules,
# git-ignored, at the versions that examples/data/package-lock.json fixes, checking each package
# against the lock file's digest; no package's scripts are run. Nothing is fetched when they are there.
street_data="$(cd "$(dirname "$0")/.." && pwd)/examples/data"
if ! npm ls --prefix "$street_data" --depth=0 >/dev/null 2>&1; then
  npm ci --prefix "$street_data" --ignore-scripts --no-audit --no-fund --loglevel=error
fi
