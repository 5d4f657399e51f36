#!/bin/sh
# Installs, with apt-get, the Debian packages that building and running
# Lumicor need, and any named as arguments; only those that are missing.
# scripts/run.sh needs these alone; scripts/deps.sh adds the test tools.
set -eu

PACKAGES="
build-essential cmake pkg-config
freeglut3-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0
libdc1394-dev libx11-dev libxext-dev libxdamage-dev libxres-dev libxrandr-dev libusb-1.0-0-dev
libaravis-dev
libv4l-dev libjpeg62-turbo-dev
zlib1g-dev
xvfb xauth xdotool x11-utils
"

missing=""
for p in $PACKAGES "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

# Said before apt-get runs: a plain user on a minimal Debian has no sudo, and
# "sudo: not found" says neither what was wanted nor what to do.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        # By its full path: after "su -" root stands in its own home, where
        # a relative scripts/... is not found.
        self=${LUMICOR_DEPS_SCRIPT:-$(cd "$(dirname "$0")" && pwd)/deps-run.sh}
        cat >&2 <<EOM
Lumicor needs these Debian packages, and installing them takes root:
 $missing
You are not root and there is no sudo here. Have root install them (this
asks for root's password and only installs packages), then run the same
command again as yourself:
  su -c '$self'
or, as root, by hand:
  apt-get update && apt-get install --no-install-recommends$missing
EOM
        exit 1
    fi
    SUDO=sudo
fi
echo "Installing with apt-get${SUDO:+ (through sudo)}:$missing"
$SUDO apt-get update -qq
# -q keeps a line per package fetched, unpacked and set up: a fresh machine
# takes minutes here, and the lines show it is getting on.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
