#!/usr/bin/env bash
# Builds libjpeg-turbo from Debian's own source package with AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer's coverage hooks, once, into the user's cache, and prints the static library's path.
# The fuzz targets link it instead of the system's uninstrumented library, so the fuzzer sees (and
# steers by) the decoder's own branches, not only ours around it.
set -euo pipefail

cache="${XDG_CACHE_HOME:-$HOME/.cache}/tilvaro-fuzz-libjpeg"
mkdir -p "$cache"
work=$(mktemp -d "$cache/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The source of the very version installed, so the headers the project compiles against match.
full_version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev 2>/dev/null || true)
version=${full_version#*:}
if [ -z "$version" ]; then
  echo "fuzz-libjpeg: libjpeg62-turbo-dev is not installed" >&2
  exit 1
fi
library="$cache/$version/lib/libjpeg.a"
if [ -f "$library" ]; then
  echo "$library"
  exit 0
fi

# Debian's source index, fetched into a private apt state so the system's own lists are untouched.
mkdir -p "$work/lists/partial"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  > "$work/sources.list"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main" \
  >> "$work/sources.list"
apt_options=(-q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update >&2

echo "fuzz-libjpeg: building libjpeg-turbo $version with the sanitizers, once" >&2
(cd "$work" && apt-get "${apt_options[@]}" source "libjpeg-turbo=$full_version" >&2)
source_dir=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link"
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_C_FLAGS="$flags" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
  -DCMAKE_INSTALL_PREFIX="$work/install" -DCMAKE_INSTALL_LIBDIR="$work/install/lib" >&2
cmake --build "$work/build" -j2 >&2
cmake --install "$work/build" >&2
mv "$work/install" "$cache/$version.tmp"
mv -T "$cache/$version.tmp" "$cache/$version"
echo "$library"
