#!/usr/bin/env bash
# Shared by scripts/run and scripts/test: installs missing Debian packages, configures and builds.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 4)

# What the client needs to build and run.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config
  libwxgtk3.2-dev libspeex-dev libspeexdsp-dev libtheora-dev libogg-dev libbz2-dev
  libosip2-dev libcurl4-openssl-dev libssl-dev libexpat1-dev libasound2-dev libswscale-dev libgtk-3-dev ca-certificates)
# What the tests need beyond that: test frameworks, the fuzzing compiler, real peers and tools.
# clang-format-14 is the formatter the repository's format is pinned to (tests/style/check_format.sh).
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang clang-format-14 clang-tidy libclang-rt-14-dev
  bzip2 openssl python3 xvfb xauth xdotool x11-utils imagemagick procps iproute2 util-linux locales-all
  stun-server stun-client coturn kamailio sip-tester nginx-light tinyproxy nftables curl
  sox espeak-ng speex pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
  python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dbus trayer gdb baresip-core)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing PKG...: installs only the packages that are not installed yet.
install_missing() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # Services from these packages must not start on their own: the tests start them on loopback.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | as_root tee /usr/sbin/policy-rc.d >/dev/null
    as_root chmod 755 /usr/sbin/policy-rc.d
    trap 'as_root rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure BUILD_DIR CMAKE_ARGS...
configure() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
}

# build BUILD_DIR [TARGET...]
build() {
  local dir=$1; shift
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j "$JOBS" --target "$@"
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}
