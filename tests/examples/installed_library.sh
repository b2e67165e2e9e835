#!/bin/sh
# A program of one's own built against the installed library, as the README's "Using the library"
# shows it: installs the build tree into a temporary prefix, takes the README's program and its
# compiler line, builds the program with that line and again through the CMake package, each with
# the tree's compiler and sanitizer flags (a library built with the sanitizers needs a program
# linked with them), and runs it on a street map of central Gothenburg that street_map_data makes.
#
# Usage: installed_library.sh BUILD_DIR LIBDIR README CXX "FLAGS" STREET_MAP_DATA NETWORK STYLE
set -eu
build=$1 libdir=$2 readme=$3 cxx=$4 flags=$5 street_map_data=$6 network=$7 style=$8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
map="$work/streets.sqlite"
"$street_map_data" --area 11.935,57.690,11.985,57.705 "$network" "$map" >/dev/null

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The first C++ block of the section and the compiler line of the shell block after it.
awk '/^## Using the library/ { section = 1; next } /^## / { section = 0 }
     section && /^```cpp/ && !done { code = 1; next } code && /^```/ { code = 0; done = 1; next } code { print }' \
  "$readme" >"$work/app.cpp"
line=$(awk '/^## Using the library/ { section = 1; next } /^## / { section = 0 } section && /^c\+\+ / { print; exit }' "$readme")
test -s "$work/app.cpp" || { echo "no C++ program in the README's section on using the library" >&2; exit 1; }
case "$line" in
  "c++ -std=c++20 app.cpp "*) ;;
  *) echo "no compiler line 'c++ -std=c++20 app.cpp ...' in the README's section on using the library: '$line'" >&2; exit 1 ;;
esac

export PKG_CONFIG_PATH="$work/prefix/$libdir/pkgconfig"
export LD_LIBRARY_PATH="$work/prefix/$libdir"
(cd "$work" && eval "$cxx ${line#c++ } $flags")
"$work/app" "$map" "$style" "$work/map.png" >"$work/pkg-config.txt"
cat "$work/pkg-config.txt"
grep -q "roads named Vasagatan" "$work/pkg-config.txt"
test "$(head -c 4 "$work/map.png" | tail -c 3)" = PNG

# The same program through the CMake package.
mkdir "$work/cmake"
cat >"$work/cmake/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(app CXX)
find_package(halvorine 0.1 REQUIRED)
add_executable(app ../app.cpp)
target_link_libraries(app PRIVATE halvorine::halvorine)
CMAKE
cmake -S "$work/cmake" -B "$work/cmake/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake/build" >/dev/null
"$work/cmake/build/app" "$map" "$style" "$work/map2.png" >"$work/cmake.txt"
cmp "$work/pkg-config.txt" "$work/cmake.txt"
