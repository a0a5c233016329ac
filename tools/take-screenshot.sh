#!/usr/bin/env bash
# Saves a picture of the real main window, drawn by the X server of Xvfb,
# to docs/screenshots/main-window.png. Build first (cmake --build --preset dev).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs/screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
    build/dev/bin/viewer_screenshot docs/screenshots/main-window.png
