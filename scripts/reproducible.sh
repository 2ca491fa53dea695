#!/usr/bin/env bash
# Builds the Debian package twice from this checkout, in two fresh build folders at different paths,
# and compares the two packages byte for byte. Exits non-zero when they differ, naming what differs.
# JOBS sets the build's parallel jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/tilvaro-reproducible-XXXXXX")
trap 'rm -rf "$work"' EXIT
debs=()
for side in first second-build-folder; do
  build="$work/$side/build"
  cmake --preset package -B "$build" >/dev/null
  nice cmake --build "$build" -j "${JOBS:-2}" >/dev/null
  (cd "$build" && cpack -B "$work/$side/package" >/dev/null)
  debs+=("$work/$side/package/tilvaro_"*.deb)
done
if cmp -s "${debs[0]}" "${debs[1]}"; then
  echo "reproducible: two builds give the same package, $(sha256sum "${debs[0]}" | cut -d' ' -f1)"
  exit 0
fi
echo "reproducible: the two packages differ" >&2
for i in 0 1; do
  mkdir -p "$work/unpacked$i" && dpkg-deb -R "${debs[$i]}" "$work/unpacked$i"
done
diff -rq "$work/unpacked0" "$work/unpacked1" >&2 || true
exit 1
