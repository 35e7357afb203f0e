#!/usr/bin/env bash
# Installs what is missing, builds the five VST3 plug-ins in release mode and
# copies the bundles into the per-user VST3 folder (~/.vst3).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELQO_BUILD_DIR:-$root/build/release}"

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELQO_BUILD_TESTS=OFF -DVELQO_BUILD_BENCHMARKS=OFF -DVELQO_COPY_PLUGINS=ON
cmake --build "$build" --parallel
