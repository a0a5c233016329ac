#!/usr/bin/env bash
# Installs the Debian packages Quillet needs to build, run and test.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev sqlite3 zlib1g-dev libbrotli-dev libzstd-dev libpsl-dev publicsuffix
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    xvfb xauth x11-utils desktop-file-utils appstream librsvg2-bin
    chromium firefox-esr thunderbird
    python3 python3-gi gir1.2-webkit2-4.1 epiphany-browser dbus-daemon
    python3-pyqt5.qtwebengine python3-pyqt6.qtwebengine
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
