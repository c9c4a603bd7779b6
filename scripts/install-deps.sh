#!/usr/bin/env bash
# Installs everything Vornel needs to build, test and run, from Debian packages only.
set -euo pipefail

: "${VORNEL_TEST_SYSDBA_PASSWORD:=vornel-test}"
export DEBIAN_FRONTEND=noninteractive

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev googletest
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  fonts-wqy-microhei fonts-liberation
  xvfb xauth imagemagick xdotool
  chromium-headless-shell
  dpkg-dev file lintian man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  # Preseed the server's SYSDBA password so the install asks nothing.
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password ${VORNEL_TEST_SYSDBA_PASSWORD}" | debconf-set-selections
  echo "firebird3.0-server shared/firebird/enabled boolean true" | debconf-set-selections 2>/dev/null || true
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The package may start a server through the init system; tests run their own.
if command -v service >/dev/null && service --status-all 2>/dev/null | grep -q firebird3.0; then
  service firebird3.0 stop >/dev/null 2>&1 || true
fi
echo "dependencies installed"
