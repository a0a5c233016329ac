#!/usr/bin/env bash
# Builds the Debian package, validates its desktop entry and AppStream data,
# installs it on this machine, starts the installed program under Xvfb and
# checks that its window appears with the title "Quillet". Then builds the
# example host in docs/examples against the installed package, outside the
# install prefix, and checks that it lists a generated home as the installed
# command line does.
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

# The command line and its manual page came with the package.
test -x /usr/bin/quillet-cache
test -f /usr/share/man/man1/quillet-cache.1
/usr/bin/quillet-cache --version

# A host built elsewhere finds the installed control through the registration
# in /usr/share/quillet/components and lists a generated home.
example_build=$(mktemp -d)
example_home=$(mktemp -d)
trap 'rm -rf "$stage" "$example_build" "$example_home"' EXIT
cmake -S docs/examples/list-host -B "$example_build" >/dev/null
cmake --build "$example_build" >/dev/null
build/release/bin/quillet-gen-chromium-profile --home "$example_home" --cache-entries 20 --cookies 5 --history 10 >/dev/null
listed=$(env -u XDG_DATA_HOME -u XDG_DATA_DIRS HOME="$example_home" "$example_build"/list-host | tail -n1)
expected=$(env -u XDG_DATA_HOME -u XDG_DATA_DIRS HOME="$example_home" /usr/bin/quillet-cache --format csv 2>/dev/null | wc -l)
echo "example host: $listed (quillet-cache: $expected)"
if [ "$listed" != "$expected entries" ] || [ "$expected" -eq 0 ]; then
    echo "the example host did not list the generated home" >&2
    exit 1
fi
