#!/usr/bin/env bash
# Builds libjpeg-turbo for 64-bit Windows with MinGW-w64 from Debian's own source package of the very
# version the Linux player links, once, into the user's cache, and prints the folder it went to
# (include/, lib/libjpeg.a, and notices/ with the library's README.ijg and LICENSE.md, which the player
# carries). The Windows player links it, so both players decode a card's JPEG with one decoder and
# refuse a damaged one alike.
#   mingw-libjpeg.sh TOOLCHAIN_FILE
set -euo pipefail

toolchain=$1
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tilvaro-mingw-libjpeg"

full_version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev 2>/dev/null || true)
version=${full_version#*:}
if [ -z "$version" ]; then
  echo "mingw-libjpeg: libjpeg62-turbo-dev is not installed" >&2
  exit 1
fi
compiler=$(x86_64-w64-mingw32-gcc-posix -dumpfullversion 2>/dev/null || x86_64-w64-mingw32-gcc -dumpfullversion)
# A new version, another compiler or another way of building (this script) each build afresh.
prefix="$cache/$version-gcc$compiler-$(sha256sum "$0" | cut -c1-12)"
if [ -f "$prefix/lib/libjpeg.a" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The source index of the archives this system installs from, fetched into a private apt state so
# the system's own lists are untouched.
mkdir -p "$work/lists/partial" "$work/sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$work/sources/$(basename "$f")"
done
cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | sed -nE 's/^deb (.*)/deb-src \1/p' \
  > "$work/sources.list" || true
apt_options=(-q -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/sources"
             -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update >&2

echo "mingw-libjpeg: building libjpeg-turbo $version for Windows, once" >&2
(cd "$work" && apt-get "${apt_options[@]}" source "libjpeg-turbo=$full_version" >&2)
source_dir=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
# The library's version string carries a build date: the source's own, so two builds are the same.
build_date=$(date -u -d "@$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -STimestamp)" +%Y%m%d)
# Small rather than fast, and without the SIMD code, which needs an assembler the build does not
# otherwise have: the plain C of the same library, each function the player does not call dropped at its
# link. That adds about 146 KiB to the player (-O3 would add 238 KiB, -O2 196 KiB) and decodes a
# 1920 x 1080 picture in about 45 ms under Wine, faster than Wine's own decoder, and no slower than -O2.
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections" -DBUILD="$build_date" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
  -DCMAKE_INSTALL_PREFIX="$work/unused" >&2
cmake --build "$work/build" --target jpeg-static -j2 >&2
mkdir -p "$work/install/lib" "$work/install/include" "$work/install/notices"
cp "$work/build/libjpeg.a" "$work/install/lib/"
cp "$work/build/jconfig.h" "$source_dir/jerror.h" "$source_dir/jmorecfg.h" "$source_dir/jpeglib.h" \
  "$work/install/include/"
# The terms under which the library is linked into the player: the IJG's and libjpeg-turbo's own.
cp "$source_dir/README.ijg" "$source_dir/LICENSE.md" "$work/install/notices/"
# Atomic: a build that loses a race to another leaves that one's result in place.
mv -T "$work/install" "$prefix" 2>/dev/null || [ -f "$prefix/lib/libjpeg.a" ]
echo "$prefix"
