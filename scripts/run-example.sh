#!/usr/bin/env bash
# Installs the dependencies, builds the library and runs the example program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=Release -DHALVORINE_TESTS=OFF -DHALVORINE_BENCH=OFF -DHALVORINE_EXAMPLES=ON
"$root/build/release/examples/text_demo" "$@"
echo
"$root/build/release/examples/map_object_demo"
echo
"$root/build/release/examples/drawing_demo" "$root/build/release/drawing_demo.png"
echo
"$root/build/release/examples/style_compile" --scale 25000 roadwidth=3 "$root/examples/style_compile_sample.xml"
