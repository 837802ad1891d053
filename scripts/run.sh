#!/usr/bin/env bash
# Sets up, builds and starts the program in its own folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build/app
exec ./Quorvane
