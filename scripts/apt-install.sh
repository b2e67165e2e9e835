#!/usr/bin/env bash
# Installs those of the Debian packages named that are not installed yet, with sudo when not root;
# with --upgrade first, installs them all, upgrading those that are:
# apt-install.sh [--upgrade] PACKAGE...
set -euo pipefail
upgrade=0
if [ "${1:-}" = --upgrade ]; then
  upgrade=1
  shift
fi
missing=()
for p in "$@"; do
  [ "$upgrade" = 0 ] && dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
