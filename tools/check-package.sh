#!/usr/bin/env bash
# Builds the Debian package, validates its desktop entry and AppStream data,
# installs it on this machine, starts the installed program under Xvfb and
# checks that its window appears with the title "Quillet".
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs"
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls -t build/release/quillet_*.deb | head -n1)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dpkg-deb -x "$deb" "$stage"
desktop-file-validate "$stage"/usr/share/applications/*.desktop
appstreamcli validate --no-net --pedantic "$stage"/usr/share/metainfo/*.metainfo.xml

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "./$deb" >/dev/null
test -x /usr/bin/quillet

# Start the installed program on an empty home under a virtual screen.
home=$(mktemp -d)
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    HOME="$1" /usr/bin/quillet & pid=$!
    for i in $(seq 1 50); do
        if xwininfo -root -tree | grep -q "\"Quillet\""; then
            echo "window found: Quillet"
            kill $pid
            exit 0
        fi
        sleep 0.2
    done
    kill $pid 2>/dev/null
    echo "no window titled Quillet appeared" >&2
    exit 1
' _ "$home"
rm -rf "$home"
