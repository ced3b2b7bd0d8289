#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it with the bundled order service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
exec ./build/default/bin/pedidos "$@"
