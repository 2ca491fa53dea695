#!/usr/bin/env bash
# A newcomer's build: CMake's default generator (make, which builds folder by folder) and no preset.
# The package's documents wait for the portable card, made in another folder of the build. The tree
# is kept in the user's cache, so only the first run builds the player whole.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tilvaro-plain-build
# One tree per source folder: CMake refuses a tree made from another one.
tree=$cache/$(printf '%s' "$source_dir" | sha256sum | cut -c1-16)
mkdir -p "$tree"
unset CMAKE_GENERATOR
cmake -S "$source_dir" -B "$tree" -DTILVARO_TESTS=OFF -DTILVARO_BENCH=OFF > "$tree/configure.log" 2>&1 ||
  { cat "$tree/configure.log"; exit 1; }
grep -q '^CMAKE_GENERATOR:INTERNAL=Unix Makefiles$' "$tree/CMakeCache.txt" ||
  { echo "the default generator is not make here"; exit 1; }
cmake --build "$tree" --target tilvaro_package_documents -j 2
test -s "$tree/packaging/copyright"
echo "the plain build made the package's documents"
