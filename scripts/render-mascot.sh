#!/usr/bin/env bash
# Renders the mascot pictures from their drawings:
#   resources/ソルネちゃん/src/NAME.svg -> resources/ソルネちゃん/web/NAME.jpg
# 320 x 320 px JPEG, no metadata, each 10-40 KB so that a page embedding two
# of them stays small. A developer tool, not part of the build; it needs
#   apt-get install librsvg2-bin imagemagick
set -euo pipefail
cd "$(dirname "$0")/.."

SRC="resources/ソルネちゃん/src"
WEB="resources/ソルネちゃん/web"
SIZE=320
QUALITY="${QUALITY:-92}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$WEB"
status=0
for svg in "$SRC"/*.svg; do
  name="$(basename "$svg" .svg)"
  out="$WEB/$name.jpg"
  rsvg-convert --width "$SIZE" --height "$SIZE" --background-color white "$svg" -o "$tmp/picture.png"
  convert "$tmp/picture.png" -background white -flatten -strip \
    -sampling-factor 4:2:0 -quality "$QUALITY" "$out"
  size="$(wc -c < "$out")"
  echo "$out: $size bytes"
  if (( size < 10240 || size > 40960 )); then
    echo "  outside 10-40 KB: change QUALITY or simplify the drawing" >&2
    status=1
  fi
done
exit "$status"
