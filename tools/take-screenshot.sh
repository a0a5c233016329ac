#!/usr/bin/env bash
# Saves pictures of the real windows, drawn by the X server of Xvfb, to
# docs/screenshots/: the main window, the Find window and the Cache Types
# dialog. Build first (cmake --build --preset dev).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs/screenshots
shoot() {
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" build/dev/bin/viewer_screenshot "$@"
}
shoot docs/screenshots/main-window.png
shoot docs/screenshots/find-window.png find
shoot docs/screenshots/cache-types.png types
