#!/usr/bin/env bash
# Renders the program's pictures from their SVG sources into the PNG files the
# program loads (Qt reads PNG without an SVG module). Run after changing an SVG.
set -euo pipefail
cd "$(dirname "$0")/../viewer/resources"
for name in get delete find save up down; do
    rsvg-convert -w 16 -h 16 "$name.svg" -o "$name.png"
done
rsvg-convert -w 32 -h 32 quillet.svg -o quillet.png
rsvg-convert -w 64 -h 64 quillet.svg -o quillet-64.png
# The program icon at the sizes a desktop's icon theme asks for.
for size in 16 24 32 48 64 128 256; do
    mkdir -p "icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" quillet.svg -o "icons/${size}x${size}/quillet.png"
done
