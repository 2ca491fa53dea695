#!/usr/bin/env bash
# Installs, as root, every Debian package this project needs to build, run, test and benchmark.
# Packages already present are skipped; nothing is installed with recommends, since the FluidSynth
# packages would otherwise pull in a 140 MB soundfont and re-point default-GM.sf2 to it.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins
  libjpeg62-turbo-dev libheif-dev qt6-image-formats-plugins
  libfluidsynth-dev fluidsynth timgm6mb-soundfont libopus-dev
  libcanberra-dev libcanberra-pulse sound-theme-freedesktop
  fonts-liberation2 fontconfig
  xvfb xauth xdotool openbox x11-utils x11-xserver-utils imagemagick
  pulseaudio pulseaudio-utils python3 unzip libarchive-tools zlib1g-dev
  dpkg-dev lintian librsvg2-bin appstream desktop-file-utils groff-base gzip
  libzstd-dev zstd patchelf sf3convert icu-devtools mmdebstrap bubblewrap
  g++-mingw-w64-x86-64 wine wine64
  emscripten chromium firefox-esr webkit2gtk-driver
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo "$0" "$@"
  fi
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
