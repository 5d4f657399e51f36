#!/bin/sh
# Installs the Debian packages that building, running and testing Lumicor
# need, and only those that are missing.
set -eu

PACKAGES="
build-essential cmake pkg-config
freeglut3-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libglx-mesa0
libdc1394-dev libx11-dev libxext-dev libxdamage-dev libxres-dev libusb-1.0-0-dev
libaravis-dev
xvfb xauth xdotool x11-utils imagemagick
aravis-tools-cli aravis-tools iproute2
ffmpeg python3
googletest libgtest-dev libgmock-dev libbenchmark-dev
clang libclang-rt-14-dev valgrind
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
