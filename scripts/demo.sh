#!/usr/bin/env bash
# Installs what is missing, builds the program, makes a demo card from a picture and a tune
# that the project paints and composes itself, and starts the card.
# Without a display the card runs on a private Xvfb for a few seconds and leaves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tilvaro tilvaro-portable tilvaro-card tilvaro-gen-picture tilvaro-gen-tune

bin=build/release/bin
demo=build/demo
mkdir -p "$demo"
"$bin/tilvaro-gen-picture" 800 600 "$demo/picture.jpg"
"$bin/tilvaro-gen-tune" "$demo/tune.mid"
"$bin/tilvaro-card" \
  --from "Tilvaro Lite" --to "You" \
  --message 'Happy holidays!\nPress F2 to scramble the picture,\nthen slide it back together.' \
  --picture "$demo/picture.jpg" --tune "$demo/tune.mid" \
  --cols 4 --rows 3 --mode 1 --back-color '#303848' \
  -o "$demo/demo-card"
"$bin/tilvaro-card" --show "$demo/demo-card"

if [ -n "${DISPLAY:-}" ]; then
  exec "$demo/demo-card"
fi

# No display: show the card on a private X server and take a screenshot of it.
seconds=${DEMO_SECONDS:-6}
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
# The card ends first, while its display is still there to say goodbye to; then the display.
trap 'kill "${card:-}" 2>/dev/null; wait "${card:-}" 2>/dev/null; kill "${wm:-}" "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
DISPLAY=$display "$demo/demo-card" &
card=$!
sleep "$seconds"
DISPLAY=$display import -window root "$demo/screenshot.png"
echo "No display here: the demo card ran on a private X server; its screenshot is $demo/screenshot.png"
