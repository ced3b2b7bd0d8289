#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and starts it with the bundled order
# service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset run
exec ./build/release/bin/pedidos "$@"
