#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only
# those missing; the list is scripts/debian_packages.txt), then configures and
# builds into ./build. Arguments are passed on to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < <(awk '!/^#/ && NF { print $1 }' scripts/debian_packages.txt)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"
