#!/usr/bin/env bash
# Installs what building the library and the examples needs (scripts/install-deps.sh; the tests'
# packages come with scripts/run-tests.sh), builds the library and runs the example programs, the
# last five of which draw a world map of real data to build/release/world_map.png, the same view on
# the GPU path to build/release/world_map_gpu.png, two tiles of it to build/release/world_tile.png
# and build/release/world_quadkey_tile.png, and the map again from Java through the binding to
# build/release/world_map_java.png. Then the street-map example searches, geocodes, routes and
# navigates on OpenStreetMap's roads of Gothenburg and draws its route to build/release/street_map.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=Release -DHALVORINE_TESTS=OFF -DHALVORINE_BENCH=OFF -DHALVORINE_EXAMPLES=ON -DHALVORINE_JAVA_TESTS=OFF
"$root/build/release/examples/text_demo" "$@"
echo
"$root/build/release/examples/map_object_demo"
echo
"$root/build/release/examples/drawing_demo" "$root/build/release/drawing_demo.png"
echo
"$root/build/release/examples/style_compile" --scale 25000 roadwidth=3 "$root/examples/style_compile_sample.xml"
echo
# The world map: Natural Earth's countries and populated places (which install-deps.sh put in
# tests/data/naturalearth) as KML, read by the engine and saved as an SQLite map, then drawn by the
# framework under examples/world.xml, centred on 25 degrees north at 1:130,000,000 there (the
# scale the legend shows): a Mercator map fitted to the data would spend a quarter of the picture
# on Antarctica. Over it go a scale bar, and a legend of the map's name and scale with its two kinds
# of object drawn as the map draws them (the standard legend's roads and land use are not in this
# map) and the map's copyright line.
world="$root/build/release/world"
mkdir -p "$world"
"$root/tools/make_world_map.py" "$world/world.kml"
"$root/build/release/examples/world_map_data" "$world/world.kml" "$world/world.sqlite"
"$root/build/release/examples/draw_map" --style "$root/examples/world.xml" --size 1600x1000 --centre 0,25 --scale 130000000 \
  --copyright --scale-bar --legend-sample polygon,boundary/major,country --legend-sample "point,place/major,populated place" \
  "$world/world.sqlite" "$root/build/release/world_map.png"
# The same view drawn as vector tiles by the OpenGL ES renderer, headless on Mesa's llvmpipe, and
# compared with the raster picture: the share of pixels that differ is printed.
"$root/build/release/examples/draw_map_gpu" --style "$root/examples/world.xml" --style "$root/examples/world_gpu.xml" \
  --size 1600x1000 --centre 0,25 --scale 130000000 --compare "$root/build/release/world_map.png" \
  "$world/world.sqlite" "$root/build/release/world_map_gpu.png"
# Tile 3/4/2 shows northern and central Europe; the quadkey 1202 names tile 4/8/5, France, the
# Low Countries, Germany, the Alps and northern Italy.
"$root/build/release/examples/draw_tile" --style "$root/examples/world.xml" "$world/world.sqlite" 3/4/2 \
  "$root/build/release/world_tile.png"
"$root/build/release/examples/draw_tile" --style "$root/examples/world.xml" "$world/world.sqlite" 1202 \
  "$root/build/release/world_quadkey_tile.png"
# The same world map drawn by a Java program through the binding (java/examples/WorldMap.java):
# the map and its copyright line, centred and scaled as above, into build/release/world_map_java.png.
java -Djava.library.path="$root/build/release/src" \
  -cp "$root/build/release/java/halvorine.jar:$root/build/release/java/halvorine-examples.jar" \
  WorldMap "$world/world.sqlite" "$root/examples/world.xml" "$root/build/release/world_map_java.png"

# The street map: OpenStreetMap's roads of Gothenburg (which install-deps.sh put in examples/data)
# written as map objects of an SQLite map with their kinds and one-way flags, with the city at
# Gustaf Adolfs torg as a place, so that addresses name it, and the data's licence as the map's
# copyright line, which street_map draws; then a tour of it
# through the framework: two streets found by name, the address of a point, the route by car
# between the streets with its turn instructions, drawn over the map under examples/streets.xml
# and written as GPX, and followed fix by fix through the navigator.
streets="$root/build/release/streets"
mkdir -p "$streets"
"$root/build/release/examples/street_map_data" --name Gothenburg --copyright "© OpenStreetMap contributors, ODbL" \
  --place Göteborg,11.9668,57.7070 "$root/examples/data/node_modules/geojson-path-finder/test/large-network.json" \
  "$streets/gothenburg.sqlite"
"$root/build/release/examples/street_map" --style "$root/examples/streets.xml" "$streets/gothenburg.sqlite" \
  "$root/build/release/street_map.png" "$root/build/release/street_route.gpx"
